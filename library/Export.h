#pragma once

#include <string>

class CSegArray;

// Writing the page into foreign formats: plain text, HP-GL and EPS. Every number is written
// with a decimal point whatever the process locale, and a file is written beside its final
// name and renamed into place, so a failed export never leaves a half-written file.

enum class ExportResult {
    Written, // the file is in place
    NothingToWrite, // no text or no outline: no file made, nothing to report
    Failed, // the file could not be written; error holds why
    OtherKind, // the name is of no export kind: nothing written
};

struct ExportOutcome {
    ExportResult result = ExportResult::NothingToWrite;
    std::string error;
};

// The text of every Text block (each followed by CR LF CR LF), then, when the text editor pane
// holds text, a dashed line and that text; bytes in the document's code page.
std::string CollectExportText(const CSegArray& segs, const std::string& paneText);
// The HP-GL file: 40 plotter units to the millimetre, y upward as plotters draw. Empty when
// no block has an outline.
std::string BuildPltFile(const CSegArray& segs);
// The EPS file: points (72 to the inch), y upward, with a prolog for the path operators.
// Empty when no block has an outline.
std::string BuildEpsFile(const CSegArray& segs);

ExportOutcome ExportText(const std::string& path, const CSegArray& segs, const std::string& paneText);
ExportOutcome ExportPlt(const std::string& path, const CSegArray& segs);
ExportOutcome ExportEps(const std::string& path, const CSegArray& segs);
// Chooses the writer by the name's extension: text (".txt" or none), ".plt", ".eps" or ".ai".
ExportOutcome ExportDocument(const std::string& path, const CSegArray& segs, const std::string& paneText);
