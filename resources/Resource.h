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
