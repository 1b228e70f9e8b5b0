#include "resources/Toolbars.h"

#include "resources/CommandIds.h"

namespace {

// clang-format off

const int kStandard[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR,
    ID_EDIT_CLEAR, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
    ID_SEPARATOR, ID_FILE_PRINT, ID_SEPARATOR, ID_APP_ABOUT,
    ID_CONTEXT_HELP,
};

const int kView[] = {
    ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_SHOW_PALETTE_BAR,
    ID_SHOW_TEXT_EDITOR, ID_VIEW_NO_HANDLER, ID_PROPERTY_BAR,
};

// Two columns: each line below is one row of the tools bar.
const int kMainTools[] = {
    ID_TOOL_SELECT, ID_TOOL_NODE,
    ID_TOOL_TEXT, ID_TOOL_GRAPHLIB,
    ID_TOOL_LINE, ID_TOOL_POLYLINE,
    ID_TOOL_RECTANGLE, ID_TOOL_CIRCLE,
    ID_TOOL_POLYGON, ID_TOOL_BEZIER,
    ID_TOOL_REGULAR_POLYGON, ID_TABLE,
    ID_TOOL_ZOOM_IN, ID_TOOL_ZOOM_OUT,
    ID_TOOL_MEASURE, ID_ENTER_CUT_MODE,
    ID_SEPARATOR, ID_SEPARATOR,
    ID_ALIGN_LEFT, ID_ALIGN_RIGHT,
    ID_ALIGN_TOP, ID_ALIGN_BOTTOM,
    ID_ALIGN_HORZ_CENTER, ID_ALIGN_VERT_CENTER,
    ID_SEPARATOR, ID_SEPARATOR,
    ID_SET_COORDINATE, ID_ROTATE,
    ID_TRANSFORM, ID_EXPAND,
    ID_WELD, ID_TOOL_LINE_CUT,
};

const int kNodeTools[] = {
    ID_TOOL_SELECT, ID_TOOL_NODE,
    ID_NODE_INSERT, ID_NODE_DELETE,
    ID_NODE_BREAK, ID_NODE_LINK,
    ID_NODE_TO_CURVE, ID_NODE_TO_LINE,
    ID_SEPARATOR, ID_SEPARATOR,
    ID_NODE_DELETE_CONTOUR, ID_NODE_CURVE_THROUGH_NODES,
    ID_NODE_CONTOUR_TO_CIRCLE, ID_NODE_CONTOUR_TO_RECTANGLE,
    ID_NODE_APPEND_CONTOUR, ID_NODE_MOVE_CONTOUR,
};

// One column: the tools bar keeps 65535 entries as blank buttons there, so this set has none.
const int kOutAreaTools[] = {
    ID_TOOL_SELECT, ID_TOOL_SET_OUTAREA, ID_TOOL_SELECT_OUTAREA, ID_CLEAR_OUTAREAS,
    ID_CUTOUT, ID_CARVE_OUT, ID_FILE_PRINT_PREVIEW,
};

// Button 0 of the panel toolbar is the font-setting button; the font panel covers it while the
// bar lies horizontally.
const int kPanel[] = { ID_FONT_SETTING };

const int kFontPanel[] = {
    ID_FONT_SETTING, ID_SEPARATOR, ID_NORMAL_FONT_SIZE,
    ID_RELATIVE_FONT_SIZE, ID_ABSOLUTE_FONT_SIZE, ID_SEPARATOR,
    ID_LEFT_TO_RIGHT, ID_RIGHT_TO_LEFT, ID_TOP_DOWN,
    ID_TOP_DOWN2, ID_SEPARATOR, ID_FILL_LINE,
    ID_UNFILL_LINE,
};

// Button 0 gives way to the graph-library panel; the append button stands beside it.
const int kGraphLibPanel[] = { ID_GRAPHLIB_MANAGER, ID_GRAPHLIB_APPEND };

// clang-format on

} // namespace

std::span<const int> ToolbarButtons(int toolbarId)
{
    switch (toolbarId) {
    case IDR_TOOLBAR_STANDARD: return kStandard;
    case IDR_TOOLBAR_VIEW: return kView;
    case IDR_TOOLS_MAIN: return kMainTools;
    case IDR_TOOLS_NODE: return kNodeTools;
    case IDR_TOOLS_OUTAREA: return kOutAreaTools;
    case IDR_PANEL_TOOLBAR: return kPanel;
    case IDR_PANEL_FONT: return kFontPanel;
    case IDR_PANEL_GRAPHLIB: return kGraphLibPanel;
    default: return {};
    }
}
