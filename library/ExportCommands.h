#pragma once

#include <functional>
#include <string>

// Adds the Export command to every design view; call once before the first window opens.
void RegisterExportCommands();

// Asks for the export file's name in the given folder; empty when cancelled. Tests put their
// own asker in place of the save dialog; it returns the previous one.
using ExportFileAsker = std::function<std::string(const std::string& folder)>;
ExportFileAsker SetExportFileAsker(ExportFileAsker asker);

// The export command on the view's document: 1 after a name was chosen, -1 when cancelled.
class CQUORVINXView;
int OnFileExport(CQUORVINXView& view);
