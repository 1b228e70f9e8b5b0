/*
 * Turns the page's blocks into text, HP-GL or EPS, first as a complete string in memory and only
 * then as a file. ExportDocument picks the format from the name. For the two drawing formats the
 * outlines are merged at that format's scale, then mirrored, then written as path operators.
 * WriteWhole takes the finished bytes; an empty string from a builder means there is nothing to
 * export, and no file is opened.
 */
#include "library/Export.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "library/ExportFileKind.h"
#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/FileStream.h"

namespace {

// One unit is 0.025 mm, so a 25 mm line becomes 1000 units.
constexpr float kPlotterUnitsPerMm = 40.0f;
// PostScript points to the millimetre.
constexpr float kPointsPerMm = static_cast<float>(72.0 / 25.4);

// std::to_chars ignores the locale, so the separator stays a point. The longest finite float needs
// a sign, 39 digits, the point and three decimals, 44 characters in all, which the buffer holds.
void AppendFixed3(std::string& out, float v)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    if (ec != std::errc()) {
        out += "0.000";
        return;
    }
    out.append(buf, end);
}

void AppendInt(std::string& out, long v)
{
    // A 64-bit long takes at most 20 characters with its sign, so the conversion cannot run out of
    // room and its error code is dropped.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

// Every block's outline under the scale, merged into one path with its matrix applied; null
// when no block has an outline.
std::unique_ptr<COutlinePath> MergedOutline(const CSegArray& segs, float scale)
{
    const CMatrix matrix(scale, 0, 0, scale, 0, 0);
    std::unique_ptr<COutlinePath> merged;
    // The first outline found becomes the path the others are merged into. Merge gets a plain
    // pointer while ownership stays here, so each later outline is freed at the end of its pass.
    for (int i = 0; i < segs.GetSize(); ++i) {
        CSeg* seg = segs.GetAt(i);
        if (!seg)
            continue;
        std::unique_ptr<COutlinePath> outline = seg->GetOutline(&matrix, nullptr);
        if (!outline)
            continue;
        if (!merged)
            merged = std::move(outline);
        else
            merged->Merge(outline.get());
    }
    if (merged)
        merged->ApplyMatrix();
    return merged;
}

// The page's y axis points down, plotters' and PostScript's up: mirrored about the middle of
// the drawing, which keeps its box.
void MirrorVertically(COutlinePath& path)
{
    // The box is read before the transform because it sets the mirror's axis: with top 10 and
    // bottom 30, a point at y = 12 lands at 28.
    const CFloatRect box = path.Box();
    std::unique_ptr<CMatrix> mirror(MakeMirrorMatrix(box.left, box.top, box.right, box.bottom, 0, 1));
    path.Transform(mirror.get());
    path.ApplyMatrix();
}

ExportOutcome WriteWhole(const std::string& path, const std::string& bytes)
{
    ExportOutcome outcome;
    // The outcome still says NothingToWrite here, and an existing file of that name is left
    // untouched.
    if (bytes.empty())
        return outcome;
    AtomicFileWriter file;
    if (!file.Open(path)) {
        outcome.result = ExportResult::Failed;
        outcome.error = "Cannot write " + path + ": " + file.ErrorText();
        return outcome;
    }
    file.Write(bytes);
    // A failed write stops before Commit, so incomplete bytes are not put in place under the final
    // name.
    if (file.Failed() || !file.Commit()) {
        outcome.result = ExportResult::Failed;
        // The message is built before Abandon, so nothing done there can change the reason
        // reported.
        outcome.error = "Cannot write " + path + ": " + file.ErrorText();
        file.Abandon();
        return outcome;
    }
    outcome.result = ExportResult::Written;
    return outcome;
}

} // namespace

std::string CollectExportText(const CSegArray& segs, const std::string& paneText)
{
    std::string text;
    segs.GetTextLines(text);
    // The dashed line depends on the pane alone: it is written even when no block gave text.
    if (!paneText.empty()) {
        text += "--------------------\r\n";
        text += paneText;
    }
    return text;
}

std::string BuildPltFile(const CSegArray& segs)
{
    std::unique_ptr<COutlinePath> merged = MergedOutline(segs, kPlotterUnitsPerMm);
    if (!merged)
        return {};
    MirrorVertically(*merged);
    MemoryFile file;
    file.Write(std::string("IN;\r\nPA;\r\nSP1;\r\n"));
    merged->WriteHpglPath(file);
    file.Write(std::string("\r\n"));
    const std::vector<uint8_t>& bytes = file.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

std::string BuildEpsFile(const CSegArray& segs)
{
    std::unique_ptr<COutlinePath> merged = MergedOutline(segs, kPointsPerMm);
    if (!merged)
        return {};
    // The box must be taken after mirroring, since both header boxes describe the path as it is
    // written.
    MirrorVertically(*merged);
    const CFloatRect box = merged->Box();

    std::string head = "%!PS-Adobe-3.0 EPSF-3.0\r\n"
                       "%%Creator: Adobe Illustrator (TM) Exported From Brantwell V5.6\r\n"
                       "%%BoundingBox:";
    // Readers take the box in whole points: it is widened to them, the exact one beside it.
    AppendInt(head, static_cast<long>(std::floor(box.left)));
    head += ' ';
    AppendInt(head, static_cast<long>(std::floor(box.top)));
    head += ' ';
    AppendInt(head, static_cast<long>(std::ceil(box.right)));
    head += ' ';
    AppendInt(head, static_cast<long>(std::ceil(box.bottom)));
    head += " \r\n%%HiResBoundingBox:";
    for (float v : { box.left, box.top, box.right, box.bottom }) {
        AppendFixed3(head, v);
        head += ' ';
    }
    head += "\r\n%%EndComments\r\n";
    // The body uses the short operator names of the illustration format; they are defined
    // here so that any PostScript reader draws it.
    head += "%%BeginProlog\r\n"
            "/u { } bind def\r\n"
            "/U { } bind def\r\n"
            "/K { setcmykcolor } bind def\r\n"
            "/w { setlinewidth } bind def\r\n"
            "/m { moveto } bind def\r\n"
            "/l { lineto } bind def\r\n"
            "/c { curveto } bind def\r\n"
            "/S { stroke } bind def\r\n"
            "/s { closepath stroke } bind def\r\n"
            "%%EndProlog\r\n";
    head += "%%BeginSetup\r\n%%EndSetup\r\n"
            "0.000 0.000 0.000 1.000 K\r\n0.215 w\r\n";
    MemoryFile file;
    file.Write(head);
    merged->WriteEpsPath(file);
    file.Write(std::string("%%PageTrailer\r\n%%Trailer\r\n%%EOF\r\n"));
    const std::vector<uint8_t>& bytes = file.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

ExportOutcome ExportText(const std::string& path, const CSegArray& segs, const std::string& paneText)
{
    return WriteWhole(path, CollectExportText(segs, paneText));
}

ExportOutcome ExportPlt(const std::string& path, const CSegArray& segs)
{
    return WriteWhole(path, BuildPltFile(segs));
}

ExportOutcome ExportEps(const std::string& path, const CSegArray& segs)
{
    return WriteWhole(path, BuildEpsFile(segs));
}

ExportOutcome ExportDocument(const std::string& path, const CSegArray& segs, const std::string& paneText)
{
    // "page" and "page.txt" are kind 2, "page.ai" is kind 4; "page.bmp" is kind 8 and falls
    // through to OtherKind with no file touched.
    switch (GetFileKind(path)) {
    case 2: return ExportText(path, segs, paneText);
    case 3: return ExportPlt(path, segs);
    case 4: return ExportEps(path, segs);
    default: break;
    }
    ExportOutcome outcome;
    outcome.result = ExportResult::OtherKind;
    return outcome;
}
