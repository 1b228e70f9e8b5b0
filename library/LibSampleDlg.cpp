/*
 * Fills an area of the page with numbered samples of the symbols of one library kind. The dialog
 * loads its fields from the program's ini file; accept reads them into a SheetParams, has
 * CheckSheet judge them, stores them and runs PlaceSheet on the active design view. PlaceSheet
 * walks the cells row by row, scales and centres each symbol with FitSymbol, and stops at the edge
 * of the area or at the first symbol without an outline. The number it returns is stored as the
 * next start number, so a later sheet goes on from there. The commands for this dialog and for the
 * library conversion are added to a view at the end.
 */
#include "library/LibSampleDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "library/GraphLibCatalog.h"
#include "library/LibConvertDlg.h"
#include "model/GraphlibSeg.h"
#include "model/OutlinePath.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"
#include "text/Language.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"
#include "text/TextToCharItems.h"
#include "text/WinFontList.h"

namespace {

constexpr const char* kSection = "LibTypeSet";

// The control ids double as Qt object names: the constructor names each widget by its number and
// Edit finds it by that name.
enum : int {
    IDC_LIBRARY = 1142,
    IDC_KIND = 1045,
    IDC_FONT = 1424,
    IDC_START_NO = 1279,
    IDC_START_X = 1425,
    IDC_START_Y = 1378,
    IDC_END_X = 1426,
    IDC_END_Y = 1276,
    IDC_SIZE_X = 1428,
    IDC_SIZE_Y = 1427,
    IDC_SPACE_X = 1169,
    IDC_SPACE_Y = 1166,
    IDC_ENG_SIZE = 1277,
    IDC_ENG_SPACE = 1278,
    IDC_X_NO = 1431,
    IDC_Y_NO = 1432,
};

// A length field: the key it is read from (with its default), the key it is written to.
struct LengthField {
    int id;
    const char* label;
    // The read and write keys differ at most in letter case, so where they do differ a stored
    // length is found again only if g_ProgramIni ignores case in key names.
    const char* readKey;
    int defaultValue;
    const char* writeKey;
};

constexpr LengthField kStartX { IDC_START_X, "Start X:", "StartX", 10, "STARTX" };
constexpr LengthField kStartY { IDC_START_Y, "Start Y:", "StartY", 10, "STARTY" };
constexpr LengthField kEndX { IDC_END_X, "End X:", "EndX", 10, "EndX" };
constexpr LengthField kEndY { IDC_END_Y, "End Y:", "EndY", 10, "EndY" };
constexpr LengthField kSizeX { IDC_SIZE_X, "Size X:", "SIZEX", 40, "SizeX" };
constexpr LengthField kSizeY { IDC_SIZE_Y, "Size Y:", "SIZEY", 40, "SizeY" };
constexpr LengthField kSpaceX { IDC_SPACE_X, "Space X:", "SPACEX", 10, "SpaceX" };
constexpr LengthField kSpaceY { IDC_SPACE_Y, "Space Y:", "SPACEY", 10, "SpaceY" };
constexpr LengthField kEngSize { IDC_ENG_SIZE, "No. size:", "ENGSIZE", 10, "EngSize" };
constexpr LengthField kEngSpace { IDC_ENG_SPACE, "No. space:", "ENGSPACE", 2, "EngSpace" };
// The order the fields are stored in.
constexpr LengthField kLengths[]
    = { kStartX, kStartY, kEndX, kEndY, kEngSize, kEngSpace, kSpaceX, kSpaceY, kSizeX, kSizeY };

// A typed length: its leading number, as the C runtime reads it.
double LengthOf(const QLineEdit* edit)
{
    // The bytes stay in a local because strtod reads from their buffer. "12.5mm" gives 12.5 and an
    // empty field 0. The text "nan" gives a NaN: CheckSheet refuses it in a size or space, and in
    // the other lengths it makes PlaceSheet's comparisons fail, so nothing is placed.
    const QByteArray text = edit->text().toLatin1();
    return std::strtod(text.constData(), nullptr);
}

// A typed whole number; 0 when the field holds none.
int IntegerOf(const QLineEdit* edit)
{
    // Unlike LengthOf, the whole text must be a number: " 12 " gives 12, but "12a" and "12.5" give
    // 0.
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

namespace libsample {

// Scales a symbol evenly into the cell at (x, y) and centres it there. A box from (0, 0) to (20,
// 10) in a 40 by 40 cell at (10, 10) gets k = min(40/20, 40/10) = 2, so it becomes 40 by 20 and
// its box runs from (10, 20) to (50, 40).
Placement FitSymbol(const CFloatRect& symbol, double x, double y, double sizeX, double sizeY)
{
    const double w = double { symbol.right } - symbol.left;
    const double h = double { symbol.bottom } - symbol.top;
    // The one scale that keeps the whole symbol inside the cell; an extent of zero does not
    // limit it.
    double k = 0;
    bool any = false;
    if (w > 0) {
        k = sizeX / w;
        any = true;
    }
    if (h > 0) {
        k = any ? std::min(k, sizeY / h) : sizeY / h;
        any = true;
    }
    // With no extent in either direction k would stay 0 and collapse the matrix; a scale of 1 puts
    // such a symbol at the middle of the cell.
    if (!any)
        k = 1;
    const double left = x + (sizeX - k * w) / 2;
    const double top = y + (sizeY - k * h) / 2;
    Placement placed;
    placed.box = CFloatRect(static_cast<float>(left), static_cast<float>(top),
        static_cast<float>(left + k * w), static_cast<float>(top + k * h));
    // The shift takes off the scaled origin of the symbol, so that symbol.left lands on left and
    // symbol.top on top even when the outline does not start at 0.
    placed.matrix = CMatrix(static_cast<float>(k), 0, 0, static_cast<float>(k),
        static_cast<float>(left - k * symbol.left), static_cast<float>(top - k * symbol.top));
    return placed;
}

// Returns an empty string when the sheet can be walked, else the text accept shows to the user.
std::string CheckSheet(const SheetParams& params)
{
    // Written so that a field that is no number at all fails as well.
    if (!(params.sizeX > 0) || !(params.sizeY > 0))
        return "The symbol cells must be wider and higher than 0.";
    // Both steps must be positive or PlaceSheet's loops would not advance. A negative space is
    // allowed as long as the step stays above 0: size 40 with space -10 steps by 30, while space
    // -40 is refused.
    if (!(params.sizeX + params.spaceX > 0) || !(params.sizeY + params.spaceY > 0))
        return "Each cell must start after the one before it: the size plus the space must be "
               "more than 0 across and down.";
    return {};
}

// Expects parameters that CheckSheet has accepted. Returns the number after the last symbol
// placed, or start unchanged when nothing was placed.
uint16_t PlaceSheet(CQUORVINXView& view, const SheetParams& p, int library, int kind, uint16_t start)
{
    CQUORVINXDoc* document = view.GetDocument();
    // A graph segment holds its library and kind in 16 bits, so values beyond that are turned away
    // before the casts below could cut them. A -1 from an empty list selection ends here too.
    if (!document || library < 0 || kind < 0 || library + kGraphlibFirstLibrary > 0xFFFF || kind > 0xFFFF)
        return start;
    uint16_t n = start;
    const double stepX = p.sizeX + p.spaceX, stepY = p.sizeY + p.spaceY;
    // A row needs room for the cell and for the number under it. With start 10, size 40, number
    // space 2 and number size 10, the first row ends at 62 and is placed only when endY is greater
    // than 62. The step down counts only the size and the space.
    for (double y = p.startY; y + p.sizeY + p.engSpace + p.engSize < p.endY; y += stepY) {
        // Every row has the same cells: when the first does not fit, none does.
        if (!(p.startX + p.sizeX < p.endX))
            break;
        // The end is exclusive. From 10 with size 40, space 10 and end 210 the cells start at 10,
        // 60, 110 and 160; with end 200 the last would end exactly on the edge and is left out.
        for (double x = p.startX; x + p.sizeX < p.endX; x += stepX) {
            auto block = std::make_unique<CGraphlibSeg>(
                static_cast<uint16_t>(library + kGraphlibFirstLibrary), static_cast<uint16_t>(kind), n);
            // A missing outline ends the whole sheet, not just the row. The block is still owned
            // here and is freed, and n has not been raised, so the number returned is that of the
            // symbol that was not found.
            const std::unique_ptr<COutlinePath> outline = block->GetOutline(nullptr, nullptr);
            if (!outline)
                return n;
            ++n;
            const Placement placed = FitSymbol(outline->Box(), x, y, p.sizeX, p.sizeY);
            block->m_matrix = placed.matrix;
            block->m_box = placed.box;
            // Ownership passes to the document with AddSeg; the plain pointer is kept only to
            // invalidate the symbol on the view afterwards.
            CSeg* symbol = block.release();
            document->AddSeg(symbol);
            symbol->InvalidateOnView(&view, true);

            // The number of the symbol just placed, under its cell.
            auto* number = new CTextSeg(0, static_cast<float>(x + p.sizeX / 2.5),
                static_cast<float>(y + p.sizeY + p.engSpace), static_cast<float>(x + p.sizeX),
                static_cast<float>(y + p.sizeY + p.engSpace + p.engSize));
            // n was already raised above, hence n - 1. The number's box starts 2/5 into the cell:
            // for a 40 wide cell at x = 10 it runs from 26 to 50.
            OwnedBoxArray characters = TextToCharItems(std::to_string(n - 1));
            if (characters) {
                number->InsertBoxesAtCaret(*characters);
                // The list is emptied once its boxes are in the text segment, so that only the
                // segment goes on holding them.
                characters->RemoveAll();
            }
            number->Relayout(&view, -1);
            document->AddSeg(number);
            number->InvalidateOnView(&view, true);
            // A step too small to move a coordinate this far out would never leave the row.
            if (x + stepX == x)
                break;
        }
        // The same guard for the step down, which would otherwise repeat this row without end.
        if (y + stepY == y)
            break;
    }
    return n;
}

} // namespace libsample

using namespace libsample;

CLibSampleDlg::CLibSampleDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("239"));
    setWindowTitle(QStringLiteral("Graph Library Sample"));
    auto* grid = new QGridLayout(this);
    // Gives the widget its id as name and puts it in the grid; each logical column takes two grid
    // columns, label and field. A field must pass through here before Edit can find it.
    auto addRow = [&](int row, int column, const char* label, QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, column * 2);
        grid->addWidget(widget, row, column * 2 + 1);
    };
    m_libraries = new QComboBox(this);
    addRow(0, 0, "Library:", m_libraries, IDC_LIBRARY);
    m_kinds = new QComboBox(this);
    addRow(0, 1, "Type:", m_kinds, IDC_KIND);
    m_fonts = new QComboBox(this);
    addRow(1, 0, "No. font:", m_fonts, IDC_FONT);
    addRow(1, 1, "Start No.:", new QLineEdit(this), IDC_START_NO);
    // The order on screen, which differs from the stored order of kLengths. The loop takes two
    // fields per row, so the array must keep an even count.
    const LengthField layout[]
        = { kStartX, kStartY, kEndX, kEndY, kSizeX, kSizeY, kSpaceX, kSpaceY, kEngSize, kEngSpace };
    int row = 2;
    for (size_t i = 0; i < std::size(layout); i += 2) {
        for (size_t c = 0; c < 2; ++c) {
            auto* edit = new QLineEdit(this);
            edit->setMaxLength(19);
            addRow(row, static_cast<int>(c), layout[i + c].label, edit, layout[i + c].id);
        }
        ++row;
    }
    addRow(row, 0, "Columns:", new QLineEdit(this), IDC_X_NO);
    addRow(row, 1, "Rows:", new QLineEdit(this), IDC_Y_NO);
    ++row;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    grid->addWidget(ok, row, 1);
    grid->addWidget(cancel, row, 3);
    connect(ok, &QPushButton::clicked, this, &CLibSampleDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CLibSampleDlg::reject);

    // The fonts of the Western character set. The numbers are set in the default text font;
    // the list only shows what there is.
    const int slot = g_Language.GetLanguageIndex(0);
    if (slot >= 0) {
        const CFontCatalog& catalog = g_WinFontList.GetCatalog();
        const int count = catalog.GetFontCount(slot, 0);
        for (int i = 0; i < count; ++i) {
            std::string name;
            // Stopping at a missing name, rather than skipping it, keeps each list position equal
            // to the font's index in the catalogue.
            if (!catalog.GetFontName(slot, 0, i, name) || name.empty())
                break;
            m_fonts->addItem(QString::fromStdString(name));
        }
        const int font = g_ProgramIni.GetInt(kSection, "EngNo", 0);
        m_fonts->setCurrentIndex(font >= 0 && font < m_fonts->count() ? font : -1);
    }

    auto show = [this](const LengthField& field) {
        Edit(field.id)->setText(
            QString::number(g_ProgramIni.GetInt(kSection, field.readKey, field.defaultValue)));
    };
    for (const LengthField& field : { kStartX, kStartY, kEndX, kEndY })
        show(field);

    g_GraphLibCatalog.EnsureMounted();
    // Each mounted library gets an item even if its name is empty, because accept uses the list
    // position as the catalogue place.
    for (size_t i = 0; i < g_GraphLibCatalog.Count(); ++i) {
        std::string name;
        g_GraphLibCatalog.GetLibName(i, name);
        m_libraries->addItem(QString::fromStdString(name));
    }
    const int library = g_ProgramIni.GetInt(kSection, "LibNo", 0);
    m_libraries->setCurrentIndex(library >= 0 && library < m_libraries->count() ? library : -1);
    // Fills the kind list, so it must run before the stored kind is selected below. The call is
    // explicit because setCurrentIndex does not emit activated, the signal connected at the end.
    OnSelchangeLibrary();
    const int kind = g_ProgramIni.GetInt(kSection, "KindNo", 0);
    m_kinds->setCurrentIndex(kind >= 0 && kind < m_kinds->count() ? kind : -1);

    Edit(IDC_START_NO)->setText(QString::number(g_ProgramIni.GetInt(kSection, "StartNo", 0)));
    for (const LengthField& field : { kSizeX, kSizeY, kSpaceX, kSpaceY })
        show(field);
    Edit(IDC_X_NO)->setText(QString::number(g_ProgramIni.GetInt(kSection, "XNO", 4)));
    Edit(IDC_Y_NO)->setText(QString::number(g_ProgramIni.GetInt(kSection, "YNO", 6)));
    for (const LengthField& field : { kEngSize, kEngSpace })
        show(field);

    connect(m_libraries, &QComboBox::activated, this, [this] { OnSelchangeLibrary(); });
}

CLibSampleDlg::~CLibSampleDlg() = default;

QLineEdit* CLibSampleDlg::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

// Opens the chosen library and lists its kinds. If it cannot be opened the kind list is left
// empty, so its index is -1 and accept places nothing.
void CLibSampleDlg::OnSelchangeLibrary()
{
    const int library = m_libraries->currentIndex();
    if (library < 0)
        return;
    if (!g_GraphLibCatalog.OpenMounted(m_library, static_cast<size_t>(library))) {
        m_kinds->clear();
        return;
    }
    FillKindList();
}

void CLibSampleDlg::FillKindList()
{
    m_kinds->clear();
    for (const GraphKindEntry& kind : m_library.Kinds()) {
        // The list ends at the first unnamed kind, which keeps list positions equal to the kind
        // numbers handed to PlaceSheet.
        if (kind.Name.empty())
            break;
        m_kinds->addItem(QString::fromStdString(kind.Name));
    }
}

void CLibSampleDlg::accept()
{
    SheetParams params;
    // These pointers run parallel to kLengths: entry 4 is engSize in both. Reordering one without
    // the other would put lengths into the wrong parameters.
    double* const values[] = { &params.startX, &params.startY, &params.endX, &params.endY, &params.engSize,
        &params.engSpace, &params.spaceX, &params.spaceY, &params.sizeX, &params.sizeY };
    for (size_t i = 0; i < std::size(kLengths); ++i)
        *values[i] = LengthOf(Edit(kLengths[i].id));
    // Nothing is stored for cells that could not be walked: the user corrects them first.
    const std::string refusal = CheckSheet(params);
    if (!refusal.empty()) {
        ShowMessageBox("Graph Library Sample", refusal, MB_ICON_STOP);
        // Returning without QDialog::accept keeps the dialog open with the typed values.
        return;
    }

    const int library = m_libraries->currentIndex();
    const int kind = m_kinds->currentIndex();
    g_ProgramIni.WriteInt(kSection, "LibNo", library);
    g_ProgramIni.WriteInt(kSection, "KindNo", kind);
    for (const LengthField& field : kLengths) {
        // The two sizes are written further down, after the start number has been read.
        if (field.id == IDC_SIZE_X || field.id == IDC_SIZE_Y)
            continue;
        g_ProgramIni.WriteString(kSection, field.writeKey, Edit(field.id)->text().toStdString());
    }
    g_ProgramIni.WriteInt(kSection, "xNo", IntegerOf(Edit(IDC_X_NO)));
    g_ProgramIni.WriteInt(kSection, "yNo", IntegerOf(Edit(IDC_Y_NO)));
    uint16_t next = static_cast<uint16_t>(IntegerOf(Edit(IDC_START_NO)));
    g_ProgramIni.WriteString(kSection, kSizeX.writeKey, Edit(IDC_SIZE_X)->text().toStdString());
    g_ProgramIni.WriteString(kSection, kSizeY.writeKey, Edit(IDC_SIZE_Y)->text().toStdString());

    // Text typed later starts with the numbers' size.
    g_DefaultTextAttr.m_Width = g_DefaultTextAttr.m_Height = static_cast<float>(params.engSize);
    g_DefaultTextAttr.m_AlignStyle = 0;

    // Without an active view, a library or a kind, next keeps the typed number. After a sheet of
    // 12 symbols from 0 it is 12, and the next sheet starts there.
    CQUORVINXView* view = GetActiveDesignView();
    if (view && library >= 0 && kind >= 0)
        next = PlaceSheet(*view, params, library, kind, next);
    g_ProgramIni.WriteInt(kSection, "StartNo", next);
    QDialog::accept();
}

namespace {

// The view passed in is not used; accept looks up the active design view when OK is pressed.
void OpenSampleSheet(CQUORVINXView&)
{
    CLibSampleDlg dialog(QApplication::activeWindow());
    RunModalDialog(dialog);
}

void OpenLibraryConversion(CQUORVINXView&)
{
    CLibConvertDlg dialog(QApplication::activeWindow());
    RunModalDialog(dialog);
}

void AddLibrarySheetCommands(CQUORVINXView& view)
{
    // The handlers keep a plain pointer to the view they are added to, so they must not be called
    // after it is gone.
    CQUORVINXView* target = &view;
    view.AddExtensionCommand(ID_SAMPLE_SHEET, [target](int) { OpenSampleSheet(*target); });
    view.AddExtensionCommand(ID_GRAPHLIB_CONVERT, [target](int) { OpenLibraryConversion(*target); });
}

} // namespace

void RegisterLibrarySheetCommands()
{
    // Hands over a function rather than adding commands directly, since they can only be added to
    // an existing view.
    AddViewCommandExtension(&AddLibrarySheetCommands);
}
