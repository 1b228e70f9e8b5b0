#pragma once
// Command, control, dialog, string and message identifiers of the program. The numbers are
// fixed: documents, settings and menus refer to them.

// Strings
constexpr int IDS_APP_TITLE = 57344;  // "QUORVINX"

// Commands: tools of the design view
constexpr int ID_TOOL_SELECT = 40070;
constexpr int ID_TOOL_TEXT = 40071;
constexpr int ID_TOOL_NODE = 40118;
constexpr int ID_TOOL_DRAG_CHARACTERS = 48000;

// Commands of the main window that carry status-bar texts
constexpr int ID_STATUS_MEASURE = 32839;     // two f32 values: a measured width and height
constexpr int ID_STATUS_TEXT = 32840;        // a block's display name or a language name
constexpr int ID_STATUS_UNDO_DEPTH = 32850;  // from the undo stack's step begin

// Commands of the design view
constexpr int ID_EDIT_UNDO = 57643;
