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

// Strings: display names of the block kinds
constexpr int IDS_SEG_RECTANGLE = 190;   // "(Round)Rectangle Block"
constexpr int IDS_SEG_CIRCLE = 191;      // "Cirlce(Arc) Block"
constexpr int IDS_SEG_RIGHTPOLYGON = 192; // "Rightpolygon Block"
constexpr int IDS_SEG_GLYPH = 193;       // "Glyph Block"
constexpr int IDS_SEG_GRAPHLIB = 194;    // "Graphlib Block"
constexpr int IDS_SEG_TRANSFORM = 195;   // "Transform Block"
constexpr int IDS_SEG_TEXT = 196;        // "Text Block"
constexpr int IDS_SEG_GROUP = 197;       // "Group Block"
constexpr int IDS_SEG_IMAGE = 198;       // "Image Block"
constexpr int IDS_SEG_UNKNOWN = 199;     // "unknow Block"
constexpr int IDS_TEXT_BOX = 200;        // "Text Box"
constexpr int IDS_SEG_LINE = 300;        // "Line Block"

// Dialogs: the empty property page
constexpr int IDD_EMPTY_PROPERTY_PAGE = 264;

// Cursors: the system's, by their standard ids, and the program's, by resource id
constexpr int ID_CURSOR_SYSTEM_ARROW = 32512;
constexpr int ID_CURSOR_SYSTEM_IBEAM = 32513;
constexpr int ID_CURSOR_SYSTEM_CROSS = 32515;
constexpr int ID_CURSOR_DRAG_ITEM = 146; // shown over a block that can be dragged
