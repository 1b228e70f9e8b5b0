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

// Output port: the Port Setup dialog
constexpr int IDD_PORT_SETUP = 299;
constexpr int IDC_PORT_SPEED = 1290;
constexpr int IDC_PORT_PARITY = 1291;
constexpr int IDC_PORT_DATABITS = 1406;
constexpr int IDC_PORT_STOPBITS = 1407;
constexpr int IDC_PORT_RTSCTS = 1403;
constexpr int IDC_PORT_XONXOFF = 1404;
constexpr int IDC_PORT_DTRDSR = 1405;
constexpr int IDC_PORT_RESET = 1088;
constexpr int IDC_PORT_DEVICES = 1408; // the list of this machine's serial devices

// Colour palettes: the Palette Setting dialog, opened by command 40058 of the document frame
constexpr int ID_PALETTE_SETTING = 40058;
constexpr int IDD_PALETTE_SETTING = 208;
constexpr int IDC_PALETTE_COLORS = 1310;   // the colours of the shown palette
constexpr int IDC_PALETTE_TYPES = 1345;    // the palette names, editable
constexpr int IDC_PALETTE_COLOR_ADD = 1348;
constexpr int IDC_PALETTE_COLOR_DELETE = 1349;
constexpr int IDC_PALETTE_COLOR_MODIFY = 1350;
constexpr int IDC_PALETTE_ADD = 1351;
constexpr int IDC_PALETTE_RENAME = 1352;
constexpr int IDC_PALETTE_DELETE = 1353;

// The text editor pane: shown or hidden by command 40067 to the main window
constexpr int ID_SHOW_TEXT_EDITOR = 40067;
constexpr int IDD_TEXT_EDITOR = 223;
constexpr int IDC_TEXT_EDITOR_EDIT = 1397;
