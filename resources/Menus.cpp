/*
 * Describes the program's menus as flat lists of entries and returns the list that belongs to a
 * menu id. Nesting is expressed by order alone: a popup entry opens a level, the entries after it
 * belong to that level, and an end entry closes it. The main and document menus are constant
 * arrays. The Chinese document menu is derived from the document menu on first request, by walking
 * its entries, replacing the texts and adding one command. Its popups find their words by position
 * and its commands by id, so a change to the document menu's popups must be matched in the list of
 * Chinese words.
 */
#include "resources/Menus.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "resources/CommandIds.h"

namespace {

// Makes a command entry. The text carries everything that is shown: "&" stands before the mnemonic
// letter, and a key name may follow a tab. That key name is only text and binds nothing; the
// bindings are the rows of kAccelerators in CommandTable.cpp, so a changed key has to be changed
// in both places.
constexpr MenuEntry Item(int id, const char* text)
{
    return { MenuEntryKind::Command, id, text, nullptr };
}
// Opens a popup, which lasts until its matching kEnd. A popup has no command id, so the id is 0.
// The optional name is an internal mark that is independent of the shown text: it lets code
// recognise a popup whatever the language of its label, as ChineseDocumentMenu does with the
// language popup.
constexpr MenuEntry Popup(const char* text, const char* name = nullptr)
{
    return { MenuEntryKind::Popup, 0, text, name };
}
// Has neither text nor name, so code that walks a menu must look at the kind before it reads the
// text.
constexpr MenuEntry kSeparator { MenuEntryKind::Separator, 0, nullptr, nullptr };
// Closes the popup opened last. Each Popup needs exactly one kEnd, and where a nested popup is the
// last thing in its parent, two stand in a row, as after the Reserve popup. With one missing, the
// entries that follow would fall into the wrong popup.
constexpr MenuEntry kEnd { MenuEntryKind::EndPopup, 0, nullptr, nullptr };

// The three popups stand side by side at the top level, each closed by its own kEnd. No entry
// marks the end of the whole menu, because the span returned by MenuResource knows its length.
const MenuEntry kMainMenu[] = {
    Popup("&File"),
    Item(ID_FILE_NEW, "&New\tCtrl+N"),
    Item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
    kSeparator,
    Item(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
    kSeparator,
    Item(ID_FILE_MRU_FILE1, "Recent File"),
    kSeparator,
    Item(ID_APP_EXIT, "E&xit"),
    kEnd,
    Popup("&View"),
    Item(ID_VIEW_TOOLBAR, "&Toolbar"),
    Item(ID_VIEW_STATUS_BAR, "&Status Bar"),
    kEnd,
    Popup("&Help"),
    Item(ID_APP_ABOUT, "&About QUORVINX..."),
    kEnd,
};

// The document window's menu. Its texts are mostly French; its fifth popup holds the Transform
// command at position 4 and its eighth is the settings popup with the Reserve popup.
const MenuEntry kDocumentMenu[] = {
    Popup("&Fichier"),
    Item(ID_FILE_NEW, "&Nouveau\tCtrl+N"),
    Item(ID_FILE_OPEN, "&Ouvrir...\tCtrl+O"),
    Item(ID_FILE_CLOSE, "&Fermer"),
    Item(ID_FILE_SAVE, "&Enregistrer"),
    Item(ID_FILE_SAVE_AS, "Enregistrer &sous..."),
    kSeparator,
    Item(ID_IMPORT_FILE, "Import(&I)..."),
    Item(ID_EXPORT_FILE, "Export(&E)..."),
    kSeparator,
    Item(ID_OPEN_IMAGE, "Obtenez l'Image...(&G)"),
    Item(ID_SCAN, "Scaner...(&R)"),
    Item(ID_VECTORIZE, "Le Vecteur de l'Image...(&V)"),
    Item(ID_SCREEN_VECTORIZE, "Le Vecteur ScreenImage (&S)"),
    Item(ID_GRAY_VECTORIZE, "Le Vecteur l'Image gris...(&B)"),
    kSeparator,
    Item(ID_FILE_PRINT, "Imprimer(&P)...\tCtrl+P"),
    Item(ID_FILE_PRINT_PREVIEW, "Show &whole page"),
    Item(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
    kSeparator,
    Item(ID_FILE_MRU_FILE1, "Recent File"),
    kSeparator,
    Item(ID_APP_EXIT, "&Quitter"),
    kEnd,

    Popup("&Edition"),
    Item(ID_EDIT_UNDO, "&Undo\tCtrl+Z"),
    kSeparator,
    Item(ID_EDIT_CUT, "Cu&t\tCtrl+X"),
    Item(ID_EDIT_COPY, "&Copy\tCtrl+C"),
    Item(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
    Item(ID_EDIT_CLEAR, "&Delete\tDel"),
    kSeparator,
    Item(ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A"),
    kSeparator,
    Item(ID_MULTI_DUPLICATE, "&Multiple Duplicate...\tF7"),
    Item(ID_NAMECARD_DUPLICATE, "&Name Card Duplicate...\tShift+F7"),
    Item(ID_SET_COORDINATE, "C&oordinates...\tF5"),
    kEnd,

    Popup("&View"),
    Item(ID_VIEW_TOOLBAR, "&Toolbar"),
    Item(ID_VIEW_STATUS_BAR, "&Status Bar"),
    Item(ID_SHOW_PALETTE_BAR, "P&alette"),
    Item(ID_SHOW_TEXT_BAR, "Te&xt Bar"),
    Item(ID_SHOW_TEXT_EDITOR, "Text &Editor"),
    Item(ID_PROPERTY_BAR, "Show &Property"),
    kSeparator,
    Item(ID_TOOL_ZOOM_IN, "Zoom &In"),
    Item(ID_TOOL_ZOOM_OUT, "Zoom &Out"),
    Item(ID_ZOOM_NORMAL, "&Normal Size\tF4"),
    Item(ID_FIT_IN_WINDOW, "&Fit Selection\tCtrl+S"),
    Item(ID_REDRAW, "&Redraw\tCtrl+R"),
    kSeparator,
    Item(ID_FILL_MODE, "F&ill"),
    Item(ID_OUTLINE_MODE, "O&utline"),
    kSeparator,
    Item(ID_TOOL_MEASURE, "&Measure\tF12"),
    kEnd,

    Popup("&Draw"),
    Item(ID_TOOL_SELECT, "&Select"),
    Item(ID_TOOL_TEXT, "&Text"),
    Item(ID_TOOL_GRAPHLIB, "&Graph Library"),
    kSeparator,
    Item(ID_TOOL_LINE, "&Line"),
    Item(ID_TOOL_POLYLINE, "Pol&yline"),
    Item(ID_TOOL_RECTANGLE, "&Rectangle"),
    Item(ID_TOOL_CIRCLE, "&Circle"),
    Item(ID_TOOL_POLYGON, "&Polygon"),
    Item(ID_TOOL_BEZIER, "C&urve"),
    Item(ID_TOOL_REGULAR_POLYGON, "Regular P&olygon"),
    Item(ID_REGULAR_POLYGON_SETTING, "Regular Polygon S&etting..."),
    Item(ID_TABLE, "T&able..."),
    Item(ID_ADD_RECT_TO_SELECTION, "Add &Frame...\tF9"),
    kSeparator,
    Popup("&Node"),
    Item(ID_TOOL_NODE, "&Node Tool"),
    kSeparator,
    Item(ID_NODE_INSERT, "&Insert Node"),
    Item(ID_NODE_DELETE, "&Delete Node"),
    Item(ID_NODE_BREAK, "&Break Node"),
    Item(ID_NODE_LINK, "&Link Nodes"),
    Item(ID_NODE_TO_CURVE, "To &Curve"),
    Item(ID_NODE_TO_LINE, "To Li&ne"),
    kSeparator,
    Item(ID_NODE_DELETE_CONTOUR, "Delete Con&tour"),
    Item(ID_NODE_CONTOUR_TO_CIRCLE, "Contour to Ci&rcle"),
    Item(ID_NODE_CONTOUR_TO_RECTANGLE, "Contour to Rect&angle"),
    Item(ID_NODE_CURVE_THROUGH_NODES, "Nodes to Cur&ve"),
    Item(ID_NODE_APPEND_CONTOUR, "A&ppend Contour"),
    Item(ID_NODE_MOVE_CONTOUR, "&Move Contour"),
    kEnd,
    kSeparator,
    Item(ID_GRAPHLIB_MANAGER, "Arrange graphique..."),
    Item(ID_GRAPHLIB_APPEND, "Append to Librar&y\tCtrl+W"),
    kEnd,

    Popup("&Transform", kTransformPopupName),
    Item(ID_ROTATE, "&Rotate..."),
    Item(ID_SKEW, "S&kew..."),
    Item(ID_MIRROR, "&Mirror..."),
    Item(ID_SCALE, "&Scale...\tF8"),
    Item(ID_TRANSFORM, "&Transform..."),
    Item(ID_UNTRANSFORM, "&Untransform"),
    Item(ID_UNROTATE, "Unr&otate"),
    kSeparator,
    Item(ID_EXPAND, "&Expand...\tCtrl+E"),
    kSeparator,
    Item(ID_WELD, "&Weld"),
    Item(ID_WELD_CUT, "&Cut by Another"),
    Item(ID_WELD_AND, "&And"),
    Item(ID_WELD_XOR, "&Xor"),
    Item(ID_GLYPH_CUT, "&Glyph Cut"),
    Item(ID_WORD_SELF_WELD, "Word Self &Weld"),
    kEnd,

    Popup("&Arrange"),
    Item(ID_CONVERT_TO_GLYPH, "Convert to &Glyph\tCtrl+Q"),
    Item(ID_CONVERT_TO_GLYPHS, "Convert to Gl&yphs"),
    kSeparator,
    Item(ID_GROUP, "&Group\tCtrl+G"),
    Item(ID_UNGROUP, "&Ungroup\tCtrl+Shift+G"),
    Item(ID_COMBINE, "&Combine\tCtrl+I"),
    Item(ID_SEPARATE, "&Separate\tCtrl+Shift+I"),
    kSeparator,
    Item(ID_ORDER_BACK, "To &Back\tCtrl+B"),
    Item(ID_ORDER_PREV, "&Previous\tCtrl+P"),
    kSeparator,
    Popup("&Align"),
    Item(ID_ALIGN_LEFT, "&Left\tCtrl+Left"),
    Item(ID_ALIGN_RIGHT, "&Right\tCtrl+Right"),
    Item(ID_ALIGN_TOP, "&Top\tCtrl+Up"),
    Item(ID_ALIGN_BOTTOM, "&Bottom\tCtrl+Down"),
    Item(ID_ALIGN_HORZ_CENTER, "&Horizontal Centre"),
    Item(ID_ALIGN_VERT_CENTER, "&Vertical Centre\tCtrl+PgDown"),
    Item(ID_ALIGN_CENTER, "&Centre\tCtrl+Clear"),
    kEnd,
    Popup("To &Page"),
    Item(ID_PAGE_LEFT, "&Left"),
    Item(ID_PAGE_RIGHT, "&Right"),
    Item(ID_PAGE_TOP, "&Top"),
    Item(ID_PAGE_BOTTOM, "&Bottom"),
    Item(ID_PAGE_HORZ_CENTER, "&Horizontal Centre"),
    Item(ID_PAGE_VERT_CENTER, "&Vertical Centre"),
    Item(ID_PAGE_CENTER, "&Centre\tCtrl+Enter"),
    kEnd,
    kSeparator,
    Item(ID_HORZ_EVENLY_SPACE, "Space &Horizontally"),
    Item(ID_VERT_EVENLY_SPACE, "Space &Vertically"),
    kEnd,

    Popup("Te&xte"),
    Item(ID_FONT_SETTING, "&Font Setting...\tCtrl+F"),
    Item(ID_BASELINE_SETTING, "&BaseLine Setting..."),
    kSeparator,
    Item(ID_NORMAL_FONT_SIZE, "La Dimension normale(CHN)"),
    Item(ID_RELATIVE_FONT_SIZE, "La Dimension relative(CHN)"),
    Item(ID_ABSOLUTE_FONT_SIZE, "&Absloute Dimension(CHN)"),
    kSeparator,
    Item(ID_INDENT, "L'entaillet\t[Ctrl+Z]"),
    Item(ID_UNINDENT, "&UnIndent\t[Ctrl+X]"),
    kSeparator,
    Item(ID_LEFT_TO_RIGHT, "&Left->Right"),
    Item(ID_RIGHT_TO_LEFT, "&Right->Left"),
    Item(ID_TOP_DOWN, "&Top->Down"),
    Item(ID_TOP_DOWN2, "&Top->Down2"),
    Item(ID_ARC_TEXT, "L'arc"),
    Item(ID_VAULT_TEXT, "La vo¨´te"),
    Item(ID_LINE_TEXT, "Avec Ligne"),
    kSeparator,
    Item(ID_FILL_LINE, "&Fill Line"),
    Item(ID_UNFILL_LINE, "&Just Left"),
    Item(ID_AUTO_FILL, "L'auto Remplit la ligne(&F)"),
    kEnd,

    Popup("&Settings", kSettingsPopupName),
    Item(ID_PAGE_LAYOUT, "&Page Layout...\tF10"),
    kSeparator,
    Item(ID_GRID_CAPTURE, "Capture &Grid"),
    Item(ID_CAPTURE_GUIDE, "Capture &Reference Line\tZ"),
    Item(ID_CAPTURE_PAGE_BORDER, "Capture Page &Border\tX"),
    kSeparator,
    Item(ID_HELP_INDEX, "&Help Topics"),
    kSeparator,
    Item(ID_PALETTE_SETTING, "Pa&lette Setting..."),
    Item(ID_PATH_SETTING, "Pa&th Setting..."),
    Item(ID_VECTORIZE_SETTING, "&Vectorize Setting..."),
    kSeparator,
    Popup("&Language", kLanguagePopupName),
    Item(ID_CHARSET_GB2312, "GB2312"),
    Item(ID_CHARSET_BIG5, "BIG5"),
    Item(ID_CHARSET_HANGUL, "Hangul"),
    Item(ID_CHARSET_CYRILLIC, "Cyrillic"),
    kEnd,
    kSeparator,
    Popup("&Reserve", kReservePopupName),
    Item(ID_FONT_CREATE, "&Font Create..."),
    Item(ID_GRAPHLIB_CONVERT, "&Library Convert 5.x->6.x..."),
    Item(ID_SAMPLE_SHEET, "&Sample Sheet..."),
    kEnd,
    kEnd,

    Popup("&Sortie"),
    Item(ID_ENTER_CUT_MODE, "&Output Areas"),
    Item(ID_TOOL_SET_OUTAREA, "&Set Output Area"),
    Item(ID_TOOL_SELECT_OUTAREA, "S&elect Output Area"),
    Item(ID_CLEAR_OUTAREAS, "&Clear Output Areas"),
    kSeparator,
    Item(ID_TOOL_LINE_CUT, "Cut by &Line"),
    Item(ID_CUT_BY_GUIDE, "Cut by &Reference Line"),
    Item(ID_TOOL_PARALLEL_CUT, "Cut by &Parallel Lines..."),
    Item(ID_TOOL_RADIATION_CUT, "Cut by R&adiation Lines..."),
    Item(ID_TOOL_CIRCLE_CUT, "Cut by C&ircles..."),
    kSeparator,
    Item(ID_CUTOUT, "C&utout"),
    Item(ID_CARVE_OUT, "Sculpter(&F)..."),
    kEnd,

    Popup("&Window", kWindowPopupName),
    Item(ID_WINDOW_NEW, "&New Window"),
    Item(ID_WINDOW_CASCADE, "&Cascade"),
    Item(ID_WINDOW_TILE_HORZ, "&Tile"),
    Item(ID_WINDOW_ARRANGE, "&Arrange Icons"),
    kEnd,

    Popup("&Help"),
    Item(ID_HELP_INDEX, "&Help Topics"),
    kSeparator,
    Item(ID_APP_ABOUT, "&About QUORVINX..."),
    kEnd,
};

// The Chinese words of the document menu's popups, in the order they open there.
const char* const kChinesePopups[] = { "文件", "编辑", "查看", "绘图", "节点", "变换", "排列", "对齐",
    "对齐页面", "文字", "设置", "语言", "保留", "输出", "窗口", "帮助" };

// Pairs a command id with its Chinese words, without mnemonic, dots or key. Since the pairing goes
// by id, one row serves each place a command appears in: ID_HELP_INDEX stands in both the settings
// and the help popup and needs only one row.
struct ChineseText {
    int id;
    const char* text;
};

// The Chinese words of the document menu's commands; the mnemonic, the dots of a command that
// opens a dialog and the key come from the document menu.
const ChineseText kChineseCommands[] = {
    { ID_FILE_NEW, "新建" },
    { ID_FILE_OPEN, "打开" },
    { ID_FILE_CLOSE, "关闭" },
    { ID_FILE_SAVE, "保存" },
    { ID_FILE_SAVE_AS, "另存为" },
    { ID_IMPORT_FILE, "导入" },
    { ID_EXPORT_FILE, "导出" },
    { ID_OPEN_IMAGE, "获取图像" },
    { ID_SCAN, "扫描" },
    { ID_VECTORIZE, "图像矢量化" },
    { ID_SCREEN_VECTORIZE, "屏幕图像矢量化" },
    { ID_GRAY_VECTORIZE, "灰度图像矢量化" },
    { ID_FILE_PRINT, "打印" },
    { ID_FILE_PRINT_PREVIEW, "显示整页" },
    { ID_FILE_PRINT_SETUP, "打印设置" },
    { ID_FILE_MRU_FILE1, "最近的文件" },
    { ID_APP_EXIT, "退出" },
    { ID_EDIT_UNDO, "撤消" },
    { ID_EDIT_CUT, "剪切" },
    { ID_EDIT_COPY, "复制" },
    { ID_EDIT_PASTE, "粘贴" },
    { ID_EDIT_CLEAR, "删除" },
    { ID_EDIT_SELECT_ALL, "全选" },
    { ID_MULTI_DUPLICATE, "多重复制" },
    { ID_NAMECARD_DUPLICATE, "名片复制" },
    { ID_SET_COORDINATE, "坐标" },
    { ID_VIEW_TOOLBAR, "工具栏" },
    { ID_VIEW_STATUS_BAR, "状态栏" },
    { ID_SHOW_PALETTE_BAR, "调色板" },
    { ID_SHOW_TEXT_BAR, "文字栏" },
    { ID_SHOW_TEXT_EDITOR, "文字编辑器" },
    { ID_PROPERTY_BAR, "显示属性" },
    { ID_TOOL_ZOOM_IN, "放大" },
    { ID_TOOL_ZOOM_OUT, "缩小" },
    { ID_ZOOM_NORMAL, "正常大小" },
    { ID_FIT_IN_WINDOW, "适合选择" },
    { ID_REDRAW, "重画" },
    { ID_FILL_MODE, "填充" },
    { ID_OUTLINE_MODE, "轮廓" },
    { ID_TOOL_MEASURE, "测量" },
    { ID_TOOL_SELECT, "选择" },
    { ID_TOOL_TEXT, "文字" },
    { ID_TOOL_GRAPHLIB, "图库" },
    { ID_TOOL_LINE, "直线" },
    { ID_TOOL_POLYLINE, "折线" },
    { ID_TOOL_RECTANGLE, "矩形" },
    { ID_TOOL_CIRCLE, "圆" },
    { ID_TOOL_POLYGON, "多边形" },
    { ID_TOOL_BEZIER, "曲线" },
    { ID_TOOL_REGULAR_POLYGON, "正多边形" },
    { ID_REGULAR_POLYGON_SETTING, "正多边形设置" },
    { ID_TABLE, "表格" },
    { ID_ADD_RECT_TO_SELECTION, "加边框" },
    { ID_TOOL_NODE, "节点工具" },
    { ID_NODE_INSERT, "插入节点" },
    { ID_NODE_DELETE, "删除节点" },
    { ID_NODE_BREAK, "断开节点" },
    { ID_NODE_LINK, "连接节点" },
    { ID_NODE_TO_CURVE, "转为曲线" },
    { ID_NODE_TO_LINE, "转为直线" },
    { ID_NODE_DELETE_CONTOUR, "删除轮廓" },
    { ID_NODE_CONTOUR_TO_CIRCLE, "轮廓转为圆" },
    { ID_NODE_CONTOUR_TO_RECTANGLE, "轮廓转为矩形" },
    { ID_NODE_CURVE_THROUGH_NODES, "节点连成曲线" },
    { ID_NODE_APPEND_CONTOUR, "追加轮廓" },
    { ID_NODE_MOVE_CONTOUR, "移动轮廓" },
    { ID_GRAPHLIB_MANAGER, "图库管理" },
    { ID_GRAPHLIB_APPEND, "加入图库" },
    { ID_ROTATE, "旋转" },
    { ID_SKEW, "倾斜" },
    { ID_MIRROR, "镜像" },
    { ID_SCALE, "缩放" },
    { ID_TRANSFORM, "变形" },
    { ID_UNTRANSFORM, "取消变形" },
    { ID_UNROTATE, "取消旋转" },
    { ID_EXPAND, "扩边" },
    { ID_WELD, "焊接" },
    { ID_WELD_CUT, "用另一图形剪切" },
    { ID_WELD_AND, "相交" },
    { ID_WELD_XOR, "异或" },
    { ID_GLYPH_CUT, "图形剪切" },
    { ID_WORD_SELF_WELD, "文字自身焊接" },
    { ID_CONVERT_TO_GLYPH, "转为图形" },
    { ID_CONVERT_TO_GLYPHS, "转为多个图形" },
    { ID_GROUP, "组合" },
    { ID_UNGROUP, "取消组合" },
    { ID_COMBINE, "结合" },
    { ID_SEPARATE, "分离" },
    { ID_ORDER_BACK, "移到最后" },
    { ID_ORDER_PREV, "后移一层" },
    { ID_ALIGN_LEFT, "左对齐" },
    { ID_ALIGN_RIGHT, "右对齐" },
    { ID_ALIGN_TOP, "顶端对齐" },
    { ID_ALIGN_BOTTOM, "底端对齐" },
    { ID_ALIGN_HORZ_CENTER, "水平居中" },
    { ID_ALIGN_VERT_CENTER, "垂直居中" },
    { ID_ALIGN_CENTER, "居中" },
    { ID_PAGE_LEFT, "靠页面左边" },
    { ID_PAGE_RIGHT, "靠页面右边" },
    { ID_PAGE_TOP, "靠页面顶端" },
    { ID_PAGE_BOTTOM, "靠页面底端" },
    { ID_PAGE_HORZ_CENTER, "页面水平居中" },
    { ID_PAGE_VERT_CENTER, "页面垂直居中" },
    { ID_PAGE_CENTER, "页面居中" },
    { ID_HORZ_EVENLY_SPACE, "水平等距" },
    { ID_VERT_EVENLY_SPACE, "垂直等距" },
    { ID_FONT_SETTING, "字体设置" },
    { ID_BASELINE_SETTING, "基线设置" },
    { ID_NORMAL_FONT_SIZE, "正常字号" },
    { ID_RELATIVE_FONT_SIZE, "相对字号" },
    { ID_ABSOLUTE_FONT_SIZE, "绝对字号" },
    { ID_INDENT, "缩进" },
    { ID_UNINDENT, "取消缩进" },
    { ID_LEFT_TO_RIGHT, "从左到右" },
    { ID_RIGHT_TO_LEFT, "从右到左" },
    { ID_TOP_DOWN, "从上到下" },
    { ID_TOP_DOWN2, "从上到下2" },
    { ID_ARC_TEXT, "弧形排列" },
    { ID_VAULT_TEXT, "拱形排列" },
    { ID_LINE_TEXT, "沿线排列" },
    { ID_FILL_LINE, "撑满行" },
    { ID_UNFILL_LINE, "左齐" },
    { ID_AUTO_FILL, "自动撑满行" },
    { ID_PAGE_LAYOUT, "页面设置" },
    { ID_GRID_CAPTURE, "捕捉网格" },
    { ID_CAPTURE_GUIDE, "捕捉参考线" },
    { ID_CAPTURE_PAGE_BORDER, "捕捉页面边框" },
    { ID_HELP_INDEX, "帮助主题" },
    { ID_PALETTE_SETTING, "调色板设置" },
    { ID_PATH_SETTING, "路径设置" },
    { ID_VECTORIZE_SETTING, "矢量化设置" },
    { ID_CHARSET_GB2312, "GB2312" },
    { ID_CHARSET_BIG5, "BIG5" },
    { ID_CHARSET_HANGUL, "韩文" },
    { ID_CHARSET_CYRILLIC, "西里尔文" },
    { ID_FONT_CREATE, "字体制作" },
    { ID_GRAPHLIB_CONVERT, "图库转换 5.x->6.x" },
    { ID_SAMPLE_SHEET, "样张" },
    { ID_ENTER_CUT_MODE, "输出区域" },
    { ID_TOOL_SET_OUTAREA, "设置输出区域" },
    { ID_TOOL_SELECT_OUTAREA, "选择输出区域" },
    { ID_CLEAR_OUTAREAS, "清除输出区域" },
    { ID_TOOL_LINE_CUT, "用直线切割" },
    { ID_CUT_BY_GUIDE, "用参考线切割" },
    { ID_TOOL_PARALLEL_CUT, "用平行线切割" },
    { ID_TOOL_RADIATION_CUT, "用放射线切割" },
    { ID_TOOL_CIRCLE_CUT, "用同心圆切割" },
    { ID_CUTOUT, "刻字输出" },
    { ID_CARVE_OUT, "雕刻" },
    { ID_WINDOW_NEW, "新建窗口" },
    { ID_WINDOW_CASCADE, "层叠" },
    { ID_WINDOW_TILE_HORZ, "平铺" },
    { ID_WINDOW_ARRANGE, "排列图标" },
    { ID_APP_ABOUT, "关于 QUORVINX" },
    { ID_TOGGLE_SIZE_FLAG, "半角标点" },
};

// The half-width punctuation switch, which only the Chinese copy has: after the language
// popup of the settings popup, whose text commands switch character sets.
constexpr MenuEntry kHalfWidthItem = Item(ID_TOGGLE_SIZE_FLAG, "Half-&width Punctuation");

// A Chinese text in the usual form of such menus: the words, the mnemonic in brackets, then
// the dots and the key of the text it stands for.
std::string ChineseLabel(const char* words, const char* model)
{
    // The parts are appended in a fixed order: words, mnemonic, dots, key. So "打开" with the model
    // "&Ouvrir...\tCtrl+O" becomes "打开(&O)...\tCtrl+O". Neither argument may be null, because both
    // are turned into strings at once.
    std::string text = words;
    const std::string label = model;
    // Without a tab this is npos, and substr(0, npos) below then yields the whole label, so texts
    // without a key need no separate case.
    const size_t tab = label.find('\t');
    // The searches for the mnemonic and the dots look only at the part before the tab, so
    // characters in the key text cannot be taken for either.
    const std::string name = label.substr(0, tab);
    const size_t amp = name.find('&');
    // Only the first "&" counts. The size test covers an "&" at the very end, where no letter
    // follows, and a doubled "&&" is passed over because in menu texts it stands for a plain
    // ampersand. The letter is put in upper case, so "Cu&t" gives "(&T)". It is read as a single
    // byte, so a mnemonic in the model has to be an ASCII letter; the cast to unsigned char keeps
    // the argument of toupper in its permitted range.
    if (amp != std::string::npos && amp + 1 < name.size() && name[amp + 1] != '&')
        text += std::string("(&") + static_cast<char>(std::toupper(static_cast<unsigned char>(name[amp + 1])))
            + ")";
    // The dots are looked for anywhere in the name and are always added after the mnemonic.
    // "Import(&I)..." thus gives "导入(&I)...", and "Arrange graphique...", which has no mnemonic,
    // gives "图库管理...".
    if (name.find("...") != std::string::npos)
        text += "...";
    // The tab itself is part of what is appended, so the key stays separated from the words.
    if (tab != std::string::npos)
        text += label.substr(tab);
    return text;
}

// Searches the unsorted list from the start and returns the first row with this id. A linear
// search is enough, as it runs only while the Chinese menu is built, which happens once.
const char* ChineseWords(int id)
{
    for (const ChineseText& entry : kChineseCommands)
        if (entry.id == id)
            return entry.text;
    // Null means that there are no words for this id, which the caller has to handle before
    // building a label.
    return nullptr;
}

// Menu 129: menu 189 with Chinese texts and the half-width switch, built once from it so that
// the two keep the same commands in the same places.
class ChineseDocumentMenu {
public:
    // Walks the document menu once and appends a changed copy of each entry. Two pieces of state
    // go along: a running number of the popups opened so far, which picks their Chinese words, and
    // a stack of the names of the popups still open, which tells which popup an end entry closes.
    ChineseDocumentMenu()
    {
        // Counts popups of all levels in the order they open, not only the top ones. Draw has
        // number 3, the Node popup inside it 4, and Transform after it 5.
        size_t popup = 0;
        // Holds one name for each open popup, innermost last.
        std::vector<const char*> open;
        for (const MenuEntry& entry : kDocumentMenu) {
            // Working on a copy leaves the document menu as it is. Kind, id and name are carried
            // over, so code that looks for a command id or a popup name finds it in either menu;
            // only the text is replaced. Separators and end entries pass through unchanged.
            MenuEntry copy = entry;
            if (entry.kind == MenuEntryKind::Popup) {
                // The words are matched by position, so a popup added to or moved in the document
                // menu needs the same change in kChinesePopups, or the popups after it get wrong
                // titles. The bounds test keeps a surplus popup from reading past the array; its
                // label then has no words, only what ChineseLabel takes from the model.
                const char* words = popup < std::size(kChinesePopups) ? kChinesePopups[popup] : "";
                ++popup;
                copy.text = Keep(ChineseLabel(words, entry.text));
                // Popups without a name are pushed too, as null. Otherwise the end entry of a
                // nameless popup would remove the name of its parent.
                open.push_back(entry.name);
            } else if (entry.kind == MenuEntryKind::Command) {
                const char* words = ChineseWords(entry.id);
                // A command without a Chinese row gets empty words, because ChineseLabel must not
                // be given null. Its mnemonic, dots and key still appear, so the entry stays in
                // its place and keeps working by id.
                copy.text = Keep(ChineseLabel(words ? words : "", entry.text));
            }
            // The entry goes in before the check below, so that an item added there comes after
            // the end of the language popup and therefore lies in the settings popup around it.
            m_entries.push_back(copy);
            // The test for an empty stack comes before back and pop_back, which are undefined on
            // an empty vector.
            if (entry.kind == MenuEntryKind::EndPopup && !open.empty()) {
                const char* closed = open.back();
                open.pop_back();
                // The null test is needed because most popups have no name and strcmp must not be
                // given null. The names are compared by content, so it does not matter whether
                // equal names share one address.
                if (closed && std::strcmp(closed, kLanguagePopupName) == 0) {
                    // The extra item moves what follows it in the settings popup by one place: the
                    // Reserve popup is at position 14 in the document menu, counted from 0, and at
                    // 15 here. Code that serves both menus should therefore find that popup by its
                    // name and not by its position.
                    MenuEntry item = kHalfWidthItem;
                    // This requires a row for ID_TOGGLE_SIZE_FLAG in kChineseCommands, although
                    // the document menu lacks that command; the words are passed on without a
                    // fallback. The result is "半角标点(&W)".
                    item.text = Keep(ChineseLabel(ChineseWords(item.id), item.text));
                    m_entries.push_back(item);
                }
            }
        }
    }
    // The view points into this object, as do the texts of its entries, so it may be used only as
    // long as the object lives.
    std::span<const MenuEntry> Entries() const { return m_entries; }

private:
    // Stores a label in the object and returns a pointer to it, since a MenuEntry holds only a
    // bare pointer and does not own its text. Without this the label would be gone at the end of
    // the statement that made it.
    const char* Keep(std::string text)
    {
        m_texts.push_back(std::move(text));
        return m_texts.back().c_str();
    }

    // In a vector, growth would move the strings, and short ones keep their characters inside the
    // string object, so pointers handed out earlier would dangle. For the same reason an object of
    // this class should not be copied: the entries of the copy would still point to the texts of
    // the first one.
    std::deque<std::string> m_texts; // a deque keeps the texts where they are as it grows
    std::vector<MenuEntry> m_entries;
};

} // namespace

// Selects a menu by its resource id. Each result is a view of data with static storage, so it
// stays valid after the return, and nothing has to be released.
std::span<const MenuEntry> MenuResource(int menuId)
{
    switch (menuId) {
    case IDR_MAINFRAME: return kMainMenu;
    case IDR_QUORVINXTYPE: return kDocumentMenu;
    case IDR_QUORVINXTYPE_CHINESE: {
        // Built when the Chinese menu is first asked for and then kept, so a program that never
        // shows it does not spend the work, and repeated requests get the same entries and text
        // pointers.
        static const ChineseDocumentMenu chinese;
        return chinese.Entries();
    }
    // An unknown id gives an empty view, not an error, so a caller can go through the result
    // without a special case or test it with empty().
    default: return {};
    }
}
