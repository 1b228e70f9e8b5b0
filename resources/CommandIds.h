#pragma once
// Command identifiers of the menus, toolbars, accelerators and private messages. The numbers are
// fixed: menus, toolbars, status prompts and the views' command maps refer to them.

#include "resources/Resource.h"

// Framework commands (File, Edit, View, Window, Help)
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_FILE_MRU_FILE2 = 57617;
constexpr int ID_FILE_MRU_FILE3 = 57618;
constexpr int ID_FILE_MRU_FILE4 = 57619;
constexpr int ID_EDIT_CLEAR = 57632;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_SELECT_ALL = 32784;
constexpr int ID_WINDOW_NEW = 57648;
constexpr int ID_WINDOW_ARRANGE = 57649;
constexpr int ID_WINDOW_CASCADE = 57650;
constexpr int ID_WINDOW_TILE_HORZ = 57651;
constexpr int ID_WINDOW_TILE_VERT = 57652;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_HELP_INDEX = 57667;
constexpr int ID_HELP_USING = 57669;
constexpr int ID_CONTEXT_HELP = 57670;
constexpr int ID_HELP = 57671;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;
// The Window menu lists the document windows under these commands, the first window first.
constexpr int ID_FIRST_MDICHILD = 0xFF00;
constexpr int ID_LAST_MDICHILD = 0xFFFD;

// Main frame
constexpr int ID_PROPERTY_BAR = 32807;
constexpr int ID_VIEW_ACTIVE = 32843;
constexpr int ID_FONT_CREATE = 40072;
constexpr int ID_VIEW_NO_HANDLER = 40066;
constexpr int ID_STATUS_MOUSE = 32838;
constexpr int ID_STATUS_MEASURE_SEGMENT = 32842;

// Tools of the design view
constexpr int ID_TOOL_GRAPHLIB = 40075;
constexpr int ID_TOOL_LINE = 40093;
constexpr int ID_TOOL_RECTANGLE = 40096;
constexpr int ID_TOOL_CIRCLE = 40097;
constexpr int ID_TOOL_POLYLINE = 40099;
constexpr int ID_TOOL_POLYGON = 40095;
constexpr int ID_TOOL_BEZIER = 40103;
constexpr int ID_TOOL_REGULAR_POLYGON = 40104;
constexpr int ID_TOOL_ZOOM_IN = 40112;
constexpr int ID_TOOL_ZOOM_OUT = 40113;
constexpr int ID_TOOL_MEASURE = 32841;
constexpr int ID_TOOL_SET_OUTAREA = 32792;
constexpr int ID_TOOL_SELECT_OUTAREA = 32794;
constexpr int ID_TOOL_LINE_CUT = 32834;
constexpr int ID_TOOL_PARALLEL_CUT = 32835;
constexpr int ID_TOOL_RADIATION_CUT = 32836;
constexpr int ID_TOOL_CIRCLE_CUT = 32837;

// Node tool and its commands
constexpr int ID_NODE_INSERT = 40119;
constexpr int ID_NODE_DELETE = 40120;
constexpr int ID_NODE_BREAK = 40121;
constexpr int ID_NODE_LINK = 40122;
constexpr int ID_NODE_TO_CURVE = 40141;
constexpr int ID_NODE_TO_LINE = 40142;
constexpr int ID_NODE_DELETE_CONTOUR = 40165;
constexpr int ID_NODE_CONTOUR_TO_CIRCLE = 40166;
constexpr int ID_NODE_CONTOUR_TO_RECTANGLE = 40167;
constexpr int ID_NODE_CURVE_THROUGH_NODES = 40168;
constexpr int ID_NODE_APPEND_CONTOUR = 32855;
constexpr int ID_NODE_MOVE_CONTOUR = 32862;

// Shape dialogs
constexpr int ID_REGULAR_POLYGON_SETTING = 40105;
constexpr int ID_ADD_RECT_TO_SELECTION = 40106;
constexpr int ID_TABLE = 40107;

// Zoom
constexpr int ID_ZOOM_NORMAL = 40110;
constexpr int ID_FIT_IN_WINDOW = 40111;
constexpr int ID_ZOOM_IN_AT_CURSOR = 49008;
constexpr int ID_ZOOM_OUT_AT_CURSOR = 49007;
constexpr int ID_REDRAW = 40031;

// Output areas and cutting
constexpr int ID_CLEAR_OUTAREAS = 32791;
constexpr int ID_ENTER_CUT_MODE = 40024;
constexpr int ID_CUTOUT = 32789;
constexpr int ID_CARVE_OUT = 32888;

// Display and settings of the design view
constexpr int ID_AUTO_FILL = 40090;
constexpr int ID_FILL_MODE = 40032;
constexpr int ID_OUTLINE_MODE = 32827;
constexpr int ID_CHARSET_GB2312 = 32863;
constexpr int ID_CHARSET_BIG5 = 32864;
constexpr int ID_CHARSET_HANGUL = 32865;
constexpr int ID_CHARSET_CYRILLIC = 32878;
constexpr int ID_GRID_CAPTURE = 32815;
constexpr int ID_CAPTURE_GUIDE = 32813;
constexpr int ID_CAPTURE_PAGE_BORDER = 32814;
constexpr int ID_PROPERTY_REFRESH = 32819;
constexpr int ID_SHOW_PALETTE_BAR = 32772;
constexpr int ID_SHOW_TEXT_BAR = 32889;
constexpr int ID_PALETTE_BUTTON_1011 = 1011;
constexpr int ID_PALETTE_BUTTON_1012 = 1012;
constexpr int ID_PALETTE_MORE_COLORS = 1134;

// Transform by values
constexpr int ID_ROTATE = 40046;
constexpr int ID_SKEW = 40047;
constexpr int ID_MIRROR = 40108;
constexpr int ID_SCALE = 40050;
constexpr int ID_MULTI_DUPLICATE = 40045;
constexpr int ID_NAMECARD_DUPLICATE = 32871;
constexpr int ID_SET_COORDINATE = 32820;

// Arrange
constexpr int ID_CONVERT_TO_GLYPH = 40079;
constexpr int ID_CONVERT_TO_GLYPHS = 40169;
constexpr int ID_GROUP = 40036;
constexpr int ID_UNGROUP = 40037;
constexpr int ID_COMBINE = 40038;
constexpr int ID_SEPARATE = 40039;
constexpr int ID_ORDER_PREV = 40043;
constexpr int ID_ORDER_BACK = 40044;
constexpr int ID_ALIGN_LEFT = 40080;
constexpr int ID_ALIGN_RIGHT = 40081;
constexpr int ID_ALIGN_TOP = 40082;
constexpr int ID_ALIGN_BOTTOM = 40083;
constexpr int ID_ALIGN_HORZ_CENTER = 40084;
constexpr int ID_ALIGN_VERT_CENTER = 40085;
constexpr int ID_ALIGN_CENTER = 40086;
constexpr int ID_PAGE_CENTER = 40115;
constexpr int ID_HORZ_EVENLY_SPACE = 32852;
constexpr int ID_VERT_EVENLY_SPACE = 32853;
constexpr int ID_PAGE_LEFT = 32872;
constexpr int ID_PAGE_RIGHT = 32873;
constexpr int ID_PAGE_TOP = 32874;
constexpr int ID_PAGE_BOTTOM = 32875;
constexpr int ID_PAGE_HORZ_CENTER = 32876;
constexpr int ID_PAGE_VERT_CENTER = 32877;

// Transforms, weld and cuts
constexpr int ID_TRANSFORM = 60000;
constexpr int ID_UNTRANSFORM = 60100;
constexpr int ID_UNROTATE = 40049;
constexpr int ID_WELD = 32830;
constexpr int ID_WELD_CUT = 32831;
constexpr int ID_WELD_AND = 32832;
constexpr int ID_WELD_XOR = 32833;
constexpr int ID_GLYPH_CUT = 32866;
constexpr int ID_WORD_SELF_WELD = 32886;
constexpr int ID_CUT_BY_GUIDE = 32887;
constexpr int ID_EXPAND = 40153;

// Text
constexpr int ID_FONT_SETTING = 40051;
constexpr int ID_BASELINE_SETTING = 40054;
constexpr int ID_ABSOLUTE_FONT_SIZE = 40052;
constexpr int ID_RELATIVE_FONT_SIZE = 40053;
constexpr int ID_NORMAL_FONT_SIZE = 40176;
constexpr int ID_INDENT = 40174;
constexpr int ID_UNINDENT = 40175;
constexpr int ID_TOGGLE_SIZE_FLAG = 40114;
constexpr int ID_ARC_TEXT = 40040;
constexpr int ID_LINE_TEXT = 40041;
constexpr int ID_LEFT_TO_RIGHT = 40087;
constexpr int ID_TOP_DOWN2 = 40088;
constexpr int ID_TOP_DOWN = 40089;
constexpr int ID_RIGHT_TO_LEFT = 32805;
constexpr int ID_VAULT_TEXT = 32854;
constexpr int ID_FILL_LINE = 40091;
constexpr int ID_UNFILL_LINE = 40092;

// Page and paths
constexpr int ID_PAGE_LAYOUT = 40061;
constexpr int ID_PATH_SETTING = 40059;

// Import, export, images, scanning, vectorising
constexpr int ID_IMPORT_FILE = 40017;
constexpr int ID_EXPORT_FILE = 40020;
constexpr int ID_OPEN_IMAGE = 40021;
constexpr int ID_SCAN = 40161;
constexpr int ID_VECTORIZE = 40022;
constexpr int ID_VECTORIZE_ALTERNATIVE = 32868;
constexpr int ID_SCREEN_VECTORIZE = 40164;
constexpr int ID_GRAY_VECTORIZE = 32787;
constexpr int ID_VECTORIZE_SETTING = 40062;

// Graph libraries
constexpr int ID_GRAPHLIB_MANAGER = 40150;
constexpr int ID_GRAPHLIB_CONVERT = 32869;
constexpr int ID_GRAPHLIB_APPEND = 32870;
constexpr int ID_SAMPLE_SHEET = 40171;

// Accelerator of the document window that no target handles (Ctrl+End)
constexpr int ID_ACCEL_CTRL_END = 32822;

// Status commands without a handler
constexpr int ID_STATUS_FIRST = 32838;
constexpr int ID_STATUS_LAST = 32851;

// Transforms reported by the transform library get 60000 + i (i from 1)
constexpr int ID_TRANSFORM_FIRST = 60001;

// Drag and drop between the program's windows
constexpr int ID_DRAG_QUERY = 49005;
constexpr int ID_DROP_GRAPHLIB = 49006;
// The palette bar's colour choice to the active design view (the colour travels as parameter);
// the same number reaches the main window as ID_DOCUMENT_CLOSED
constexpr int ID_PALETTE_COLOR = 49003;

// The cut window
constexpr int ID_CUT_REBUILD_JOB = 32795;
constexpr int ID_CUT_MOVE_PAPER_LEFT = 32796;
constexpr int ID_CUT_MOVE_PAPER_RIGHT = 32797;
constexpr int ID_CUT_MOVE_PAPER_TOP = 32798;
constexpr int ID_CUT_MOVE_PAPER_BOTTOM = 32799;
constexpr int ID_CUT_EXIT_CLOSE = 32801;

// A toolbar entry that is a separator (or, in the tools bar's columns, a spacer)
constexpr int ID_SEPARATOR = 65535;
