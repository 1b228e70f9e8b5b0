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

// Carve Out: the engraver dialog, opened by the design view's command 32888
constexpr int IDD_CARVE_OUT = 297;
constexpr int IDC_CARVE_DEVICE = 1290;     // the engravers of [CarveDevices], sorted
constexpr int IDC_CARVE_PORT = 1289;       // the ports that open now, then "File"
constexpr int IDC_CARVE_MIRROR = 1308;
constexpr int IDC_CARVE_ROTATE = 1307;
constexpr int IDC_CARVE_PAGE_HEIGHT = 1276;
constexpr int IDC_CARVE_PAGE_WIDTH = 1277;
constexpr int IDC_CARVE_PORT_SETUP = 1134;
constexpr int IDC_CARVE_PROGRESS = 1311;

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

// Cutting-manager hand-off: the manager's main window and the messages it takes, in the order
// sent (WM_USER + 1, WM_USER + 3 with the information file's atom, WM_USER + 2).
constexpr const char* CUTTING_MANAGER_TITLE = "Durven - [Cutting Manager]";
constexpr const char* CUTTING_MANAGER_PROGRAM = "Plotdesk.EXE";
constexpr int WM_ODS_BEGIN = 1025;
constexpr int WM_ODS_END = 1026;
constexpr int WM_ODS_FILE = 1027;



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
constexpr int ID_CURSOR_SYSTEM_WAIT = 32514;
constexpr int ID_CURSOR_SYSTEM_CROSS = 32515;
constexpr int ID_CURSOR_SYSTEM_SIZENWSE = 32642;
constexpr int ID_CURSOR_SYSTEM_SIZENESW = 32643;
constexpr int ID_CURSOR_SYSTEM_SIZEWE = 32644;
constexpr int ID_CURSOR_SYSTEM_SIZENS = 32645;
constexpr int ID_CURSOR_SYSTEM_SIZEALL = 32646;
constexpr int ID_CURSOR_SYSTEM_NO = 32648;
constexpr int ID_CURSOR_DRAG_ITEM = 146; // shown over a block that can be dragged

// Dialogs: the guide-line property page
constexpr int IDD_GUIDE_LINE_PAGE = 227;
constexpr int IDC_GUIDE_POINT_ANGLE = 1123; // radio "PA": a point and an angle
constexpr int IDC_GUIDE_TWO_POINTS = 1124;  // radio "PP": two points
constexpr int IDC_GUIDE_X1 = 1125;
constexpr int IDC_GUIDE_Y1 = 1126;
constexpr int IDC_GUIDE_X2 = 1127;
constexpr int IDC_GUIDE_Y2 = 1128;
constexpr int IDC_GUIDE_ANGLE = 1177;
constexpr int IDB_GUIDE_ANGLE = 251;        // the angle symbol before the angle field



// The document template: menus, icon and the document file's strings
constexpr int IDR_QUORVINXTYPE = 189;
// The Chinese copy of menu 189, shown under a Chinese locale.
constexpr int IDR_QUORVINXTYPE_CHINESE = 129;
// The document file: status texts of opening, sent as string ids to the main window with
// command 32851 before each step
constexpr int ID_STATUS_STRING_ID = 32851;
constexpr int IDS_OPEN_FILE = 108;           // "Open a file"
constexpr int IDS_OPEN_HEADER = 109;         // "Read File Header"
constexpr int IDS_OPEN_VERSION = 110;        // "File Version Check"
constexpr int IDS_OPEN_DIRECTORY = 111;      // "Reading Infomation from file"
constexpr int IDS_OPEN_NULL_DOCUMENT = 112;  // "Is Null document"
constexpr int IDS_OPEN_NULL_FONTS = 113;     // "Is Null Fontinfo in doc"
constexpr int IDS_OPEN_PAGE_INFO = 114;      // "Reading document information"
constexpr int IDS_OPEN_NULL_TEXT = 115;      // "Is null text data"
constexpr int IDS_OPEN_TEXT = 116;           // "reading text's data"
constexpr int IDS_OPEN_NULL_SEGS = 117;      // "is null data of documents"
constexpr int IDS_OPEN_SEGS = 118;           // "Reading data from a document"
constexpr int IDS_OPEN_NULL_GUIDES = 119;    // "is null data of reference line"
constexpr int IDS_OPEN_GUIDES = 120;         // "Reading reference line's data from doc"
constexpr int IDS_OPEN_FONTS = 121;          // "Reading data of fonts information "
constexpr int IDS_OPEN_COMPLETED = 122;      // "Compeleted!"
// A document closed (lParam 0): the main window hides its bars when none is left
constexpr int ID_DOCUMENT_CLOSED = 49003;

// Strings: the status bar's pane names
constexpr int IDS_PANE_MOUSE = 104;   // "Mouse"
constexpr int IDS_PANE_WIDTH = 105;   // "Width"
constexpr int IDS_PANE_HEIGHT = 106;  // "Hieght"
constexpr int IDS_PANE_TYPE = 107;    // "Type"
// Strings: titles of the import and export file dialogs, the print job's document name
constexpr int IDS_IMPORT_TITLE = 123;  // "File importing..."
constexpr int IDS_EXPORT_TITLE = 124;  // "File exporting..."
constexpr int IDS_PRINT_DOCNAME = 130; // "DurvenV6.10-[untitled]"
// Strings: results of the document readers
constexpr int IDS_FILE_NOT_FOUND = 126;    // "File not found!"
constexpr int IDS_BAD_FILE_FORMAT = 127;   // "Invalidate file format!"
constexpr int IDS_BAD_FILE_DATA = 131;     // "Invalidate file data!"
constexpr int IDS_NULL_DATA = 132;         // "NULL DATA!"
constexpr int IDS_NOT_V6_FILE = 133;       // "Not a Durven V6.x File!"

// The main window: its menu (no document open), its title string and its icon
constexpr int IDR_MAINFRAME = 128;
// The cut window's frame and menu
constexpr int IDR_CUTFRAME = 188;

// Toolbars: button lists by resource id
constexpr int IDR_TOOLS_MAIN = 128;        // tools bar, main tools (2 columns)
constexpr int IDR_TOOLBAR_STANDARD = 132;  // New, Open, Save, Delete, Cut, Copy, Paste, Print, About, help
constexpr int IDR_TOOLBAR_VIEW = 136;      // bars and panes shown or hidden
constexpr int IDR_PANEL_FONT = 151;        // panel toolbar while the font panel is chosen
constexpr int IDR_PANEL_TOOLBAR = 158;     // panel toolbar as created
constexpr int IDR_TOOLS_NODE = 192;        // tools bar, node tools (2 columns)
constexpr int IDR_TOOLS_OUTAREA = 200;     // tools bar, output-area tools (1 column)
constexpr int IDR_PANEL_GRAPHLIB = 221;    // panel toolbar while the graph-library panel is chosen

// Cursors of the program by resource id (ID_CURSOR_DRAG_ITEM = 146 above)
constexpr int ID_CURSOR_CIRCLE = 158;
constexpr int ID_CURSOR_LINE = 153;          // line and polyline
constexpr int ID_CURSOR_POLYGON = 156;
constexpr int ID_CURSOR_RECTANGLE = 154;
constexpr int ID_CURSOR_BEZIER = 163;
constexpr int ID_CURSOR_PAN = 162;
constexpr int ID_CURSOR_PICK = 184;
constexpr int ID_CURSOR_DRAG_ACCEPT = 129;   // a graph-library symbol dragged over a window that takes it
constexpr int ID_CURSOR_GRAPHLIB = 148;
constexpr int ID_CURSOR_OUTAREA = 202;       // set output area
constexpr int ID_CURSOR_TEXT_DRAG = 149;     // dragging selected characters
constexpr int ID_CURSOR_PENCIL = 187;
constexpr int ID_CURSOR_ZOOM_OUT = 189;
constexpr int ID_CURSOR_ZOOM_IN = 188;
constexpr int ID_CURSOR_NODE_TO_CURVE = 198;
constexpr int ID_CURSOR_NODE_TO_LINE = 199;
constexpr int ID_CURSOR_NODE = 195;          // the node tool's arrow, also over a block's own handle
constexpr int ID_CURSOR_NODE_INSERT = 196;
constexpr int ID_CURSOR_NODE_APPEND = 272;   // append a contour
constexpr int ID_CURSOR_NODE_DELETE = 197;
constexpr int ID_CURSOR_MOVE = 262;
constexpr int ID_CURSOR_REGULAR_POLYGON = 164;
constexpr int ID_CURSOR_CROSS_SMALL = 217;
constexpr int ID_CURSOR_SKEW_HORZ = 1178;
constexpr int ID_CURSOR_SKEW_VERT = 1179;
constexpr int ID_CURSOR_ROTATE = 1146;
constexpr int ID_CURSOR_LINE_CUT = 263;
constexpr int ID_CURSOR_FIGURE_CUT = 266;    // parallel-line, radiation and circle cut
