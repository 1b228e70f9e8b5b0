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

// Cutting-manager hand-off: the manager's main window and the messages it takes, in the order
// sent (WM_USER + 1, WM_USER + 3 with the information file's atom, WM_USER + 2).
constexpr const char* CUTTING_MANAGER_TITLE = "Durven - [Cutting Manager]";
constexpr const char* CUTTING_MANAGER_PROGRAM = "Plotdesk.EXE";
constexpr int WM_ODS_BEGIN = 1025;
constexpr int WM_ODS_END = 1026;
constexpr int WM_ODS_FILE = 1027;
