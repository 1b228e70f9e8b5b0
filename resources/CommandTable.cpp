/*
 * Keeps three constant tables in memory: commands with their prompts, keyboard accelerators and
 * plain strings. Commands and strings are written in groups that suit a reader, so the first
 * request for either copies its array into a static vector sorted by id, and later requests return
 * a view of that same vector. The binary search in FindCommand depends on this order and goes
 * through CommandTable to get it. The accelerators are handed out as they are written, without
 * sorting. All results are views or pointers into static storage, so callers own nothing and free
 * nothing.
 */
#include "resources/CommandTable.h"

#include <algorithm>
#include <vector>

#include "resources/CommandIds.h"

namespace {

// Prompts: the status text, then after "\n" the tooltip. Some texts keep their odd spelling:
// documents, manuals and users know the program by them.
const CommandEntry kCommands[] = {
    // Files and the framework
    { ID_FILE_NEW, "Create a new document\nNew" },
    { ID_FILE_OPEN, "Open an existing document\nOpen" },
    { ID_FILE_CLOSE, "Close the active document\nClose" },
    { ID_FILE_SAVE, "Save the active document\nSave" },
    { ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As" },
    { ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup" },
    { ID_FILE_PRINT, "Print Active Document\nPrint" },
    { ID_FILE_PRINT_DIRECT, "Print the active document with the current settings\nQuick Print" },
    { ID_FILE_PRINT_PREVIEW, "Show whole page\nPreview" },
    { ID_FILE_MRU_FILE1, "Open this document" },
    { ID_FILE_MRU_FILE2, "Open this document" },
    { ID_FILE_MRU_FILE3, "Open this document" },
    { ID_FILE_MRU_FILE4, "Open this document" },
    { ID_APP_EXIT, "Quit the program; asks to save documents\nExit" },
    { ID_APP_ABOUT, "Show the program's name, version and copyright\nAbout" },
    { ID_HELP_INDEX, "List the help topics\nHelp Topics" },
    { ID_HELP_USING, "Show how to use help\nHelp" },
    { ID_CONTEXT_HELP, "Show help for a clicked button, menu or window\nHelp" },
    { ID_HELP, "Show help for the current task or command\nHelp" },
    { ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar" },
    { ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar" },
    { ID_WINDOW_NEW, "Open another window for the active document\nNew Window" },
    { ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons" },
    { ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows" },
    { ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows" },
    { ID_WINDOW_TILE_VERT, "Arrange windows as non-overlapping tiles\nTile Windows" },

    // Edit
    { ID_EDIT_CLEAR, "Deletes the selection\nDelete" },
    { ID_EDIT_COPY, "Copies the selection to the Clipboard\nCopy" },
    { ID_EDIT_CUT, "Cut the selection and moves it to the Clipboard\nCut" },
    { ID_EDIT_PASTE, "Inserts the Clipboard contents at the insertion point\nPaste" },
    { ID_EDIT_UNDO, "Undo the last action\nUndo" },
    { ID_EDIT_SELECT_ALL, "Select All /nSelectAll" },

    // Main window
    { ID_SHOW_PALETTE_BAR, "Show/hide palette\nPalette" },
    { ID_SHOW_TEXT_EDITOR, "Show or hide the text editor pane\nText Editor" },
    { ID_VIEW_NO_HANDLER, "Reserved\nReserved" },
    { ID_PROPERTY_BAR, "Show or hide the property window\nProperty" },
    { ID_FONT_CREATE, "Create an outline font from an installed font\nFont Create" },
    { ID_PALETTE_SETTING, "Edit the colour palettes\nPalette Setting" },
    { ID_SHOW_TEXT_BAR, "Show/Hide TextBar/nShow/Hide TextBar" },

    // Tools
    { ID_TOOL_SELECT, "Select\nSelect,Select All" },
    { ID_TOOL_TEXT, "TextMode \nText,Font Setting" },
    { ID_TOOL_GRAPHLIB, "Get Glyph From Graph lib\nGraph Library,Convert to Glyph" },
    { ID_TOOL_LINE, "Draw straight lines\nLine" },
    { ID_TOOL_RECTANGLE, "Draw rectangles\nRectangle" },
    { ID_TOOL_CIRCLE, "Draw circles and ellipses\nCircle" },
    { ID_TOOL_POLYLINE, "Draw a line through clicked points\nPolyline" },
    { ID_TOOL_POLYGON, "Draw a closed shape through clicked points\nPolygon" },
    { ID_TOOL_BEZIER, "Draw a smooth curve through clicked points\nCurve" },
    { ID_TOOL_REGULAR_POLYGON, "Draw regular polygons\nRegular Polygon" },
    { ID_REGULAR_POLYGON_SETTING, "Set the sides and width of regular polygons\nPolygon Setting" },
    { ID_ADD_RECT_TO_SELECTION, "Add Rect to Selections\nAdd OutRect" },
    { ID_TABLE, "Draw a table of cells\nTable" },
    { ID_TOOL_ZOOM_IN, "Zoom in\nZoom In" },
    { ID_TOOL_ZOOM_OUT, "Zoom out\nZoom Out" },
    { ID_ZOOM_NORMAL, "Zoom to Normal state\nZoom Normal" },
    { ID_FIT_IN_WINDOW, "Fit selection in window\nFit" },
    { ID_ZOOM_IN_AT_CURSOR, "Zoom in at the mouse pointer" },
    { ID_ZOOM_OUT_AT_CURSOR, "Zoom out at the mouse pointer" },
    { ID_REDRAW, "Redraw \nRedraw" },
    { ID_TOOL_MEASURE, "Measure the length\nMeasure" },

    // Node tools
    { ID_TOOL_NODE, "node choose\nNode,Image Vector" },
    { ID_NODE_INSERT, "node insert[DbClick]\nInsert Node" },
    { ID_NODE_DELETE, "delete selections node[SHIFT+RMouse]\nDelete Node" },
    { ID_NODE_BREAK, "break a node[DbClick]\nBreak Node" },
    { ID_NODE_LINK, "nodes link \nLink Nodes" },
    { ID_NODE_TO_CURVE, "Convert to Curve[Space]\nTo Curve" },
    { ID_NODE_TO_LINE, "Convert to line[space]\nTo Line" },
    { ID_NODE_DELETE_CONTOUR, "delete a contour[d]\nDelete Contour" },
    { ID_NODE_CONTOUR_TO_CIRCLE, "Replace a contour with a circle[C]\nContour to Circle" },
    { ID_NODE_CONTOUR_TO_RECTANGLE, "replace a contour with a rectangle[F]\nContour to Rectangle" },
    { ID_NODE_CURVE_THROUGH_NODES, "Replace serial nodes with a curve [h]\nNodes to Curve" },
    { ID_NODE_APPEND_CONTOUR, "append new contour [A]\nAppend Contour" },
    { ID_NODE_MOVE_CONTOUR, "Move a contour[CTRL]\nMove Contour" },

    // Output areas and cutting
    { ID_TOOL_SET_OUTAREA, "Set outable area \nSet Output Area" },
    { ID_TOOL_SELECT_OUTAREA, "Select an outarea\nSelect Output Area" },
    { ID_CLEAR_OUTAREAS, "Clear outabled area \nClear Output Areas" },
    { ID_ENTER_CUT_MODE, "Enter Cut Mode\nOutput Areas,Redraw" },
    { ID_CUTOUT, "Cutout\nCutout" },
    { ID_CARVE_OUT, "Carve Out\nCarve Out" },

    // Display and settings
    { ID_AUTO_FILL, "Fill text lines automatically\nAuto Fill" },
    { ID_FILL_MODE, "Set to Fill mode\nFill" },
    { ID_OUTLINE_MODE, "Set to outline mode\nOutline" },
    { ID_CHARSET_GB2312, "New text uses the GB2312 character set\nGB2312" },
    { ID_CHARSET_BIG5, "New text uses the BIG5 character set\nBIG5" },
    { ID_CHARSET_HANGUL, "New text uses the Hangul character set\nHangul" },
    { ID_CHARSET_CYRILLIC, "New text uses the Cyrillic character set\nCyrillic" },
    { ID_GRID_CAPTURE, "Snap to the grid (ScrollLock)\nGrid Capture" },
    { ID_CAPTURE_GUIDE, "Snap to guide lines (hold Z)\nCapture Reference Line" },
    { ID_CAPTURE_PAGE_BORDER, "Snap to the page border (hold X)\nCapture Page Border" },
    { ID_PROPERTY_REFRESH, "Show the selection in the property window" },
    { ID_PALETTE_BUTTON_1011, "Palette" },
    { ID_PALETTE_BUTTON_1012, "Palette" },
    { ID_PALETTE_MORE_COLORS, "More colours\nMore Colours" },

    // Transform by values
    { ID_ROTATE, "Rotate Selections\nRotate,Unrotate" },
    { ID_SKEW, "Skew Selections\nItalic" },
    { ID_MIRROR, "Mirror Selections\nMirror" },
    { ID_SCALE, "Scale selections\nScale" },
    { ID_MULTI_DUPLICATE, "Duplicat selection more times\nMulti Duplicate" },
    { ID_NAMECARD_DUPLICATE, "Duplicat NameCard \nNameCard Duplicate" },
    { ID_SET_COORDINATE, "Set Selection's Coordinate\nCoordinate,Center to Page layout" },

    // Arrange
    { ID_CONVERT_TO_GLYPH, "Convert the Selection to a Glyph\nCombin to Glyph" },
    { ID_CONVERT_TO_GLYPHS, "Convert the Selections to Glyphs\nTo Glyphs" },
    { ID_GROUP, "Group Selections\nGroup" },
    { ID_UNGROUP, "Ungroup Selections\nUngroup" },
    { ID_COMBINE, "Combin more Glyphs to one Glyph\nCombin" },
    { ID_SEPARATE, "Separat a glyph to multi glyphs\nSeparat" },
    { ID_ORDER_BACK, "Turn Selections order to Back\nTurn Back" },
    { ID_ORDER_PREV, "Turn Selections order to Prev\nTurn Prev" },
    { ID_ALIGN_LEFT,
        "Aligns the left edges of the selections with the dominant \nAdjust Left,Adjust PageLeft" },
    { ID_ALIGN_RIGHT,
        "Aligns the right edges of the selections with the dominant \nAdjust Left,Adjust Page right" },
    { ID_ALIGN_TOP,
        "Aligns the top edges of the selections with the dominant \nAdjust Left,Adjust Page top" },
    { ID_ALIGN_BOTTOM,
        "Aligns the bottom edges of the selections with the dominant \nAdjust Left,Adjust page bottom" },
    { ID_ALIGN_HORZ_CENTER,
        "Aligns the horz center of the selections with the dominant \nAdjust Left,Adjust Page HorzCenter" },
    { ID_ALIGN_VERT_CENTER,
        "Aligns the Vert Center of the selections with the dominant \nAdjust Left,Adjust Page VertCenter" },
    { ID_ALIGN_CENTER,
        "Aligns the center of the selections with the dominant \nAdjust Left,Adjust Page Cente" },
    { ID_PAGE_CENTER, "Adjust selection to Center of page layout\nAdjust Page Center" },
    { ID_PAGE_LEFT, "Adjust selection to left of page layout\nAdjust Page Left" },
    { ID_PAGE_RIGHT, "Adjust selection to right of page layout\nAdjust Page right" },
    { ID_PAGE_TOP, "Adjust selection to top of page layout\nAdjust Page Top" },
    { ID_PAGE_BOTTOM, "Adjust selection to bottom of page layout\nAdjust Page Bottom" },
    { ID_PAGE_HORZ_CENTER, "Adjust selection to Horz Center of page layout\nAdjust Page Horz Center" },
    { ID_PAGE_VERT_CENTER, "Adjust selection to Vert Center of page layout\nAdjust Page Vert Center" },
    { ID_HORZ_EVENLY_SPACE, "Evenly spaces the selection horizontally\nHorz Evenly Space" },
    { ID_VERT_EVENLY_SPACE, "Evenly spaces the selection vertically\nVert Evenly Space" },

    // Transforms, weld and cuts
    { ID_TRANSFORM, "Transform Selections\nTransform,Untransform" },
    { ID_UNTRANSFORM, "Untransform Selections\nUntransform" },
    { ID_UNROTATE, "UnRotate Selections\nUnrotate" },
    { ID_WELD, "Weld Selection \nWeld" },
    { ID_WELD_CUT, "Cut Glyph by another\nCut" },
    { ID_WELD_AND, "And operation\n And" },
    { ID_WELD_XOR, "Xor Operation\nXor" },
    { ID_GLYPH_CUT, "Cut Glyph by Another\n Glpyh cut" },
    { ID_WORD_SELF_WELD, "Word Self Weld\nWordWeld" },
    { ID_TOOL_LINE_CUT, "Cut Glyph by Line\nLine Cut" },
    { ID_CUT_BY_GUIDE, "Cut Glyph by ReferenceLine\nReference Cut" },
    { ID_TOOL_PARALLEL_CUT, "Cut Glyph by ParallelLines\nParallelLinesCut" },
    { ID_TOOL_RADIATION_CUT, "Cut Glyph by RadiationLines\nRadiationLinesCut" },
    { ID_TOOL_CIRCLE_CUT, "Cut Glyph by Circles\nCirclesCut" },
    { ID_EXPAND, "Expand Selections\nExpand" },

    // Text
    { ID_FONT_SETTING, "Set the font, size and spacing of text\nFont Setting" },
    { ID_BASELINE_SETTING, "BaseLineSetting\nBaseLine Setting" },
    { ID_ABSOLUTE_FONT_SIZE, "Adjust to Absloute Font Size \nAbsloute Size" },
    { ID_RELATIVE_FONT_SIZE, "Adjust to Relative Font Size \nRelative Size" },
    { ID_NORMAL_FONT_SIZE, "Adjust to Normal Font Size \nNormal Size" },
    { ID_INDENT, "Indent" },
    { ID_UNINDENT, "UnIndent" },
    { ID_TOGGLE_SIZE_FLAG, "Compress full-width punctuation\nHalf-width Punctuation" },
    { ID_ARC_TEXT, "texts order by Arc" },
    { ID_LINE_TEXT, "texts order by line" },
    { ID_LEFT_TO_RIGHT, "texts order by left to right" },
    { ID_TOP_DOWN2, "texts order by top to down & right to left" },
    { ID_TOP_DOWN, "texts order by top to down & left to right" },
    { ID_RIGHT_TO_LEFT, "texts order by  right to left" },
    { ID_VAULT_TEXT, "texts order by Vault" },
    { ID_FILL_LINE, "Fill Line" },
    { ID_UNFILL_LINE, "UnFill Line" },

    // Page and paths
    { ID_PAGE_LAYOUT, "Set the page size, colours and grid\nPage Layout" },
    { ID_PATH_SETTING, "PathSetting\nPath Setting" },

    // Import, export, images, scanning, vectorising
    { ID_IMPORT_FILE, "Import File\nImport File" },
    { ID_EXPORT_FILE, "Save Document by other format\nFile Export" },
    { ID_OPEN_IMAGE, "Open Image File\nGet Image" },
    { ID_SCAN, "Enter Scan Dialog\nScan" },
    { ID_VECTORIZE, "Covert Black/White Image to Vector \nImage Vector" },
    { ID_VECTORIZE_ALTERNATIVE, "" },
    { ID_SCREEN_VECTORIZE, "Convert BackGroup Image to Vector \nScreen Image Vector" },
    { ID_GRAY_VECTORIZE, "Convert Gray Image To Vector /nGrayImage Vector" },
    { ID_VECTORIZE_SETTING, "Set how images are turned into outlines\nVectorize Setting" },

    // Graph libraries
    { ID_GRAPHLIB_MANAGER, "Graphics lib Manager/nGraphics Manager" },
    { ID_GRAPHLIB_CONVERT, "Convert a 5.x graph library to 6.x\nLibrary Convert" },
    { ID_GRAPHLIB_APPEND, "Append the selected glyphs to a graph library\nAppend to Library" },
    { ID_SAMPLE_SHEET, "reserve" },

    // Accelerator without a handler
    { ID_ACCEL_CTRL_END, "" },
};

// Each row binds one key with its exact modifiers to a command id. A command may have several
// rows: copy answers to Ctrl+C and to Ctrl+Insert, undo to Ctrl+Z and to Alt+Backspace. A key may
// also repeat with other modifiers: Delete alone clears while Shift+Delete cuts, and F7 and
// Shift+F7 start two different duplicate commands. The pair of key and modifiers is what must stay
// unique, so compare both before adding a row. Note that Ctrl+S fits the selection in the window,
// Ctrl+P changes the stacking order and Ctrl+K prints.
const CommandAccelerator kAccelerators[] = {
    { Qt::Key_N, Qt::ControlModifier, ID_FILE_NEW },
    { Qt::Key_O, Qt::ControlModifier, ID_FILE_OPEN },
    { Qt::Key_F9, Qt::NoModifier, ID_ADD_RECT_TO_SELECTION },
    { Qt::Key_F4, Qt::NoModifier, ID_ZOOM_NORMAL },
    { Qt::Key_S, Qt::ControlModifier, ID_FIT_IN_WINDOW },
    { Qt::Key_F2, Qt::NoModifier, ID_ZOOM_IN_AT_CURSOR },
    { Qt::Key_F3, Qt::NoModifier, ID_ZOOM_OUT_AT_CURSOR },
    { Qt::Key_R, Qt::ControlModifier, ID_REDRAW },
    { Qt::Key_F12, Qt::NoModifier, ID_TOOL_MEASURE },
    { Qt::Key_Delete, Qt::NoModifier, ID_EDIT_CLEAR },
    { Qt::Key_C, Qt::ControlModifier, ID_EDIT_COPY },
    { Qt::Key_Insert, Qt::ControlModifier, ID_EDIT_COPY },
    { Qt::Key_X, Qt::ControlModifier, ID_EDIT_CUT },
    { Qt::Key_Delete, Qt::ShiftModifier, ID_EDIT_CUT },
    { Qt::Key_V, Qt::ControlModifier, ID_EDIT_PASTE },
    { Qt::Key_Insert, Qt::ShiftModifier, ID_EDIT_PASTE },
    { Qt::Key_Z, Qt::ControlModifier, ID_EDIT_UNDO },
    { Qt::Key_Backspace, Qt::AltModifier, ID_EDIT_UNDO },
    { Qt::Key_A, Qt::ControlModifier, ID_EDIT_SELECT_ALL },
    { Qt::Key_F8, Qt::NoModifier, ID_SCALE },
    { Qt::Key_F7, Qt::NoModifier, ID_MULTI_DUPLICATE },
    { Qt::Key_F7, Qt::ShiftModifier, ID_NAMECARD_DUPLICATE },
    { Qt::Key_F5, Qt::NoModifier, ID_SET_COORDINATE },
    { Qt::Key_Q, Qt::ControlModifier, ID_CONVERT_TO_GLYPH },
    { Qt::Key_G, Qt::ControlModifier, ID_GROUP },
    { Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, ID_UNGROUP },
    { Qt::Key_I, Qt::ControlModifier, ID_COMBINE },
    { Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, ID_SEPARATE },
    { Qt::Key_P, Qt::ControlModifier, ID_ORDER_PREV },
    { Qt::Key_B, Qt::ControlModifier, ID_ORDER_BACK },
    { Qt::Key_Left, Qt::ControlModifier, ID_ALIGN_LEFT },
    { Qt::Key_Right, Qt::ControlModifier, ID_ALIGN_RIGHT },
    { Qt::Key_Up, Qt::ControlModifier, ID_ALIGN_TOP },
    { Qt::Key_Down, Qt::ControlModifier, ID_ALIGN_BOTTOM },
    { Qt::Key_PageDown, Qt::ControlModifier, ID_ALIGN_VERT_CENTER },
    // Keypad 5 with NumLock off
    { Qt::Key_Clear, Qt::ControlModifier, ID_ALIGN_CENTER },
    // Enter of the main keys and of the keypad
    { Qt::Key_Return, Qt::ControlModifier, ID_PAGE_CENTER },
    { Qt::Key_Enter, Qt::ControlModifier, ID_PAGE_CENTER },
    { Qt::Key_E, Qt::ControlModifier, ID_EXPAND },
    { Qt::Key_F, Qt::ControlModifier, ID_FONT_SETTING },
    { Qt::Key_F10, Qt::NoModifier, ID_PAGE_LAYOUT },
    { Qt::Key_W, Qt::ControlModifier, ID_GRAPHLIB_APPEND },
    { Qt::Key_K, Qt::ControlModifier, ID_FILE_PRINT },
    { Qt::Key_End, Qt::ControlModifier, ID_ACCEL_CTRL_END },
};

// The rows may stand in any order here, because StringTable sorts its copy by id. Two of the ids,
// IDR_MAINFRAME and IDR_QUORVINXTYPE, also select a menu in MenuResource, so one number names both
// a string and a menu. The text of IDR_QUORVINXTYPE is a record of seven fields parted by "\n":
// the first is empty, the fourth is the file filter and the fifth is the extension ".qvx". Whoever
// edits it must keep the number and order of the fields, and the leading "\n" that holds the place
// of the empty first one.
const StringEntry kStrings[] = {
    { IDS_PANE_MOUSE, "Mouse" },
    { IDS_PANE_WIDTH, "Width" },
    { IDS_PANE_HEIGHT, "Hieght" },
    { IDS_PANE_TYPE, "Type" },
    { IDS_OPEN_FILE, "Open a file" },
    { IDS_OPEN_HEADER, "Read File Header" },
    { IDS_OPEN_VERSION, "File Version Check" },
    { IDS_OPEN_DIRECTORY, "Reading Infomation from file" },
    { IDS_OPEN_NULL_DOCUMENT, "Is Null document" },
    { IDS_OPEN_NULL_FONTS, "Is Null Fontinfo in doc" },
    { IDS_OPEN_PAGE_INFO, "Reading document information" },
    { IDS_OPEN_NULL_TEXT, "Is null text data" },
    { IDS_OPEN_TEXT, "reading text's data" },
    { IDS_OPEN_NULL_SEGS, "is null data of documents" },
    { IDS_OPEN_SEGS, "Reading data from a document" },
    { IDS_OPEN_NULL_GUIDES, "is null data of reference line" },
    { IDS_OPEN_GUIDES, "Reading reference line's data from doc" },
    { IDS_OPEN_FONTS, "Reading data of fonts information " },
    { IDS_OPEN_COMPLETED, "Compeleted!" },
    { IDS_IMPORT_TITLE, "File importing..." },
    { IDS_EXPORT_TITLE, "File exporting..." },
    { IDS_FILE_NOT_FOUND, "File not found!" },
    { IDS_BAD_FILE_FORMAT, "Invalidate file format!" },
    { IDR_MAINFRAME, "Durven V6.1" },
    { IDS_PRINT_DOCNAME, "DurvenV6.10-[untitled]" },
    { IDS_BAD_FILE_DATA, "Invalidate file data!" },
    { IDS_NULL_DATA, "NULL DATA!" },
    { IDS_NOT_V6_FILE, "Not a Durven V6.x File!" },
    { IDR_QUORVINXTYPE, "\nDURVEN\nDURVEN\nDurven files (*.qvx)\n.qvx\nQUORVINX.Document\nDURVEN Document" },
    { IDS_SEG_RECTANGLE, "(Round)Rectangle Block" },
    { IDS_SEG_CIRCLE, "Cirlce(Arc) Block" },
    { IDS_SEG_RIGHTPOLYGON, "Rightpolygon Block" },
    { IDS_SEG_GLYPH, "Glyph Block" },
    { IDS_SEG_GRAPHLIB, "Graphlib Block" },
    { IDS_SEG_TRANSFORM, "Transform Block" },
    { IDS_SEG_TEXT, "Text Block" },
    { IDS_SEG_GROUP, "Group Block" },
    { IDS_SEG_IMAGE, "Image Block" },
    { IDS_SEG_UNKNOWN, "unknow Block" },
    { IDS_TEXT_BOX, "Text Box" },
    { IDS_SEG_LINE, "Line Block" },
    { IDS_APP_TITLE, "QUORVINX" },
};

// Returns a sorted copy of a constant array and leaves the array itself untouched. Taking the
// array by reference lets the compiler deduce both the entry type and the length N, so a new row
// needs no count to be updated. It works for any entry type that can be copied and has an id that
// can be compared with "<"; here that is CommandEntry and StringEntry. For example, rows with the
// ids 30, 10, 20 come back as 10, 20, 30.
template <typename Entry, size_t N> std::vector<Entry> SortedById(const Entry (&entries)[N])
{
    // The source arrays are const, so the sort needs a copy of its own. The copy is shallow: an
    // entry holds a number and a pointer, and the pointers go on referring to the string literals,
    // which live as long as the program.
    std::vector<Entry> sorted(entries, entries + N);
    // Only the ids are compared, never the texts. A stable sort keeps rows with equal ids in the
    // order they were written, so if an id were ever listed twice, the row written first would
    // also come first in the result, and the outcome would not depend on the library's sorting
    // method.
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    // The vector is returned by value, and the caller must store it somewhere lasting before
    // making a span of it. Both callers keep it in a static variable for that reason.
    return sorted;
}

} // namespace

// Gives the whole command table as a read-only view. The entries are not in the order of
// kCommands, so a position in the view says nothing about the group a command was written in; use
// the id instead.
std::span<const CommandEntry> CommandTable()
{
    // The static local is filled when control first reaches this line and never again. The
    // language guarantees that this happens once even if several threads arrive together, so later
    // calls cost no sorting. Being const, the vector never grows, and so its entries never move.
    static const std::vector<CommandEntry> sorted = SortedById(kCommands);
    // The span refers to the vector's memory and does not copy it. That is valid after the return
    // only because the vector is static; with an ordinary local variable the view would dangle.
    return sorted;
}

// Looks a command up by binary search, which for fewer than 256 entries takes about eight
// comparisons in place of a walk through the table. An unknown id is an ordinary result and gives
// null, so callers have to test the pointer before they read the prompt. A found entry may still
// have an empty prompt, as ID_ACCEL_CTRL_END does, so a non-null result does not promise any text
// to show. The pointer stays valid for the rest of the run and may be kept.
const CommandEntry* FindCommand(int id)
{
    // Going through CommandTable rather than kCommands is essential, since the raw array is not
    // sorted by id and a binary search in it could miss entries that are there. The call also
    // builds the sorted copy if this is the first use.
    const std::span<const CommandEntry> table = CommandTable();
    // Finds the first entry whose id is not less than the wanted one. The comparison has to be the
    // same ascending order by id that SortedById produced, and lower_bound passes the entry first
    // and the searched value second, which is why the two parameters differ in type. If an id
    // occurred twice, the search would stop at the row written first.
    const auto it = std::lower_bound(table.begin(), table.end(), id,
        [](const CommandEntry& entry, int value) { return entry.id < value; });
    // The search gives a place, not yet a match, so both tests are needed, and the end test must
    // come first because the end must not be dereferenced. With the ids 10, 20, 30, looking for 20
    // stops at 20 and returns it; looking for 15 also stops at 20, but the ids differ and the
    // result is null; looking for 40 reaches the end and gives null.
    return it != table.end() && it->id == id ? &*it : nullptr;
}

// Returns the rows in the order they are written, one for each key binding. Since an id can occur
// more than once, a caller that wants the keys of a command has to go through all rows and must
// not stop at the first match.
std::span<const CommandAccelerator> DocumentAccelerators()
{
    // The span takes its length from the array type, so no closing row or separate count is
    // needed. The array has static storage, which keeps the view valid after the return.
    return kAccelerators;
}

// Works like CommandTable, but over kStrings. There is no lookup function beside it, so callers
// search the view themselves and may use a binary search by id.
std::span<const StringEntry> StringTable()
{
    // Sorted once, on the first call, and kept in its own static vector, independent of the
    // command table: asking for one does not build the other.
    static const std::vector<StringEntry> sorted = SortedById(kStrings);
    // As in CommandTable, this is a view of the static vector, so the texts can be read at any
    // later time without copying them.
    return sorted;
}
