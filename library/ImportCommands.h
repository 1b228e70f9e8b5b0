#pragma once

// Adds the Import File command to every design view; call once before the first window opens.
void RegisterImportCommands();

class CQUORVINXView;
struct ImportResult;
// The import command on the view's document: the dialog, then what it brought.
void OnImportFile(CQUORVINXView& view);
// Adds what an import brought to the view's document: the blocks as one undo step (a damaged
// buffer adds the blocks before the damage, with its message), then the text to the text
// editor pane; a reason why the file gave nothing is shown.
void ApplyImport(CQUORVINXView& view, ImportResult& result);
