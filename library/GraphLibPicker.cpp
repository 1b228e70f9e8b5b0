/*
 * Lets the user pick a library or font symbol from a grid of cells and places it in the active
 * design as a Graphlib block, scaled to the last tool drag. Source, kind and scroll position
 * decide what each cell shows, and a leading blank in the number field switches the cells to typed
 * characters. KindNames opens the library object that SymbolOutline later draws from, so the kinds
 * must be filled before a library source is drawn. The end of the code hooks the tool, the panel,
 * the dialog and the symbol source into the program.
 */
#include "library/GraphLibPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

#include "app/DragHelper.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "app/QUORVINXApp.h"
#include "app/MainFrame.h"
#include "library/GraphLibCatalog.h"
#include "library/GraphLibPanel.h"
#include "model/GraphlibSeg.h"
#include "model/OutlinePath.h"
#include "platform/Bitmap.h"
#include "platform/CommandRouter.h"
#include "platform/CommandUi.h"
#include "platform/DeviceContext.h"
#include "platform/DialogRunner.h"
#include "platform/Profile.h"
#include "platform/SharedPens.h"
#include "resources/CommandIds.h"
#include "text/Language.h"
#include "text/WinFontList.h"

namespace graphlib {

// Returns names whose position is the kind number used everywhere else. For a library source it
// also leaves the given object open on that library, which SymbolOutline needs; for a font source
// the object is not touched.
QStringList KindNames(int source, CGraphLib& library)
{
    QStringList names;
    if (source == kGraphlibSymbolFonts || source == kGraphlibWesternFonts) {
        const int slot = g_Language.GetLanguageIndex(source == kGraphlibSymbolFonts ? 2 : 0);
        if (slot < 0)
            return names;
        const CFontCatalog& catalog = g_WinFontList.GetCatalog();
        const int count = catalog.GetFontCount(slot, 0);
        for (int i = 0; i < count; ++i) {
            std::string name;
            // An unnamed entry ends the list instead of being skipped: skipping it would shift
            // every later name away from its number.
            if (!catalog.GetFontName(slot, 0, i, name) || name.empty())
                break;
            names << QString::fromStdString(name);
        }
        return names;
    }
    if (source < kGraphlibFirstLibrary)
        return names;
    g_GraphLibCatalog.EnsureMounted();
    if (!g_GraphLibCatalog.OpenMounted(library, static_cast<size_t>(source - kGraphlibFirstLibrary)))
        return names;
    for (const GraphKindEntry& kind : library.Kinds()) {
        if (kind.Name.empty())
            break;
        names << QString::fromStdString(kind.Name);
    }
    return names;
}

// For a library source the number of the source is not used to find the file: the symbol comes
// from whatever library KindNames last opened in the given object. Callers must therefore refill
// the kinds whenever the source changes.
std::unique_ptr<COutlinePath> SymbolOutline(int source, int kind, int number, CGraphLib& library)
{
    // Checked before the casts to 16 bits, where a kind of -1 (nothing selected) would turn into
    // 65535.
    if (source < 0 || kind < 0 || kind > 0xFFFF || number < 0 || number > kLastNumber)
        return nullptr;
    if (source >= kGraphlibFirstLibrary)
        return library.GetGlyph(static_cast<uint16_t>(kind), static_cast<uint16_t>(number), nullptr);
    CGraphlibSymbolSource* symbols = GetGraphlibSymbolSource();
    if (!symbols)
        return nullptr;
    return symbols->GetSymbol(
        static_cast<uint16_t>(source), static_cast<uint16_t>(kind), static_cast<uint16_t>(number), nullptr);
}

CMatrix FitMatrix(const CFloatRect& box, int left, int top, int width, int height)
{
    const float bw = box.right - box.left, bh = box.bottom - box.top;
    float s = 0;
    bool any = false;
    // A symbol that is a straight line has no extent across it: only the other one counts.
    if (bw > 0) {
        s = (width - 5) / bw;
        any = true;
    }
    if (bh > 0) {
        const float sy = (height - 5) / bh;
        s = any ? std::min(s, sy) : sy;
        any = true;
    }
    // A single point has no extent to divide by; it keeps scale 1 and still lands 2 pixels inside
    // the cell.
    if (!any)
        s = 1;
    return CMatrix(s, 0, 0, s, left + 2 - s * box.left, top + 2 - s * box.top);
}

void StrokeFitted(DeviceContext& dc, COutlinePath& outline, int left, int top, int width, int height)
{
    const CMatrix fit = FitMatrix(outline.Box(), left, top, width, height);
    // This changes the caller's outline, so it should be one fetched for this drawing alone;
    // fitting it again would start from the moved shape.
    outline.Transform(&fit);
    outline.Stroke(dc, nullptr);
}

} // namespace graphlib

using namespace graphlib;

// One framed cell of the picker: it paints what the dialog draws and passes the mouse on.
class CGraphLibCell : public QWidget {
public:
    CGraphLibCell(CGraphLibDlg* dialog, int index)
        : QWidget(dialog)
        , m_dialog(dialog)
        , m_index(index)
    {
        setObjectName(QString::number(1081 + index));
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        Bitmap picture(width(), height());
        {
            DeviceContext dc(picture);
            m_dialog->PaintCell(m_index, dc, width(), height());
        }
        QPainter painter(this);
        painter.drawImage(0, 0, picture.Image());
        if (m_dialog->SelectedCell() == m_index) {
            // The mark inverts what lies under it.
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.setPen(QPen(Qt::white, 5));
            // The 5 pixel pen runs along the middle of its line, 2 pixels to each side. In a 64
            // pixel cell the mark covers pixels 3 to 60, leaving 3 free at either edge.
            painter.drawRect(rect().adjusted(3 + 2, 3 + 2, -3 - 3, -3 - 3));
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_dialog->PressCell(m_index);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A move event has no button of its own, so the held buttons are tested. The pressed cell
        // keeps receiving the moves when the pointer leaves it.
        if (event->buttons() & Qt::LeftButton)
            m_dialog->DragMove(event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_dialog->EndDrag();
    }

private:
    CGraphLibDlg* m_dialog;
    int m_index;
};

CGraphLibDlg::CGraphLibDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("124"));
    setWindowTitle(QStringLiteral("Graphics Libaray"));
    auto named = [](QWidget* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    auto* libLabel = new QLabel(QStringLiteral("Lib Names:"), this);
    libLabel->setGeometry(8, 10, 70, 20);
    m_types = static_cast<QComboBox*>(named(new QComboBox(this), 1400));
    m_types->setGeometry(80, 8, 200, 24);
    auto* kindLabel = new QLabel(QStringLiteral("Libtypes:"), this);
    kindLabel->setGeometry(8, 40, 70, 20);
    m_kinds = static_cast<QComboBox*>(named(new QComboBox(this), 1068));
    m_kinds->setGeometry(80, 38, 200, 24);
    auto* group = new QGroupBox(this);
    group->setGeometry(4, 68, 292, 164);
    for (int c = 0; c < kCells; ++c) {
        m_cellWidgets[c] = new CGraphLibCell(this, c);
        m_cellWidgets[c]->move(12 + (c % 4) * 70, 78 + (c / 4) * 70);
    }
    m_scroll = static_cast<QScrollBar*>(named(new QScrollBar(Qt::Horizontal, this), 1080));
    m_scroll->setGeometry(4, 236, 292, 18);
    // The cells follow the thumb when it is let go, not while it is dragged.
    m_scroll->setTracking(false);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(kCells);
    m_number = static_cast<QLineEdit*>(named(new QLineEdit(this), 1097));
    m_number->setGeometry(8, 262, 80, 24);
    m_defaultSize = static_cast<QCheckBox*>(named(new QCheckBox(this), 1143));
    m_defaultSize->hide();
    m_width = static_cast<QLineEdit*>(named(new QLineEdit(this), 1144));
    m_width->hide();
    m_height = static_cast<QLineEdit*>(named(new QLineEdit(this), 1145));
    m_height->hide();
    auto* ok = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("OK"), this), 1));
    ok->setGeometry(120, 262, 80, 26);
    ok->setDefault(true);
    auto* cancel = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("CANCEL"), this), 2));
    cancel->setGeometry(210, 262, 80, 26);
    setFixedSize(300, 296);
    connect(ok, &QPushButton::clicked, this, &CGraphLibDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CGraphLibDlg::reject);

    // The target is the last drag of the graph-library tool; a click has no extent.
    const CFloatRect& band = g_DragState.band;
    m_target = band;
    m_target.Normalize();
    const float w = m_target.right - m_target.left, h = m_target.bottom - m_target.top;
    // A purely horizontal or vertical drag counts as a click too: 40 by 0 cannot hold a stretched
    // symbol, so accept works out the size itself.
    m_defaultSize->setChecked(w == 0 || h == 0);
    m_width->setText(QString::asprintf("%10.2f", w));
    m_height->setText(QString::asprintf("%10.2f", h));

    m_types->addItem(QStringLiteral("Eng Symbols"));
    m_types->addItem(QStringLiteral("Eng Fonts"));
    g_GraphLibCatalog.EnsureMounted();
    for (size_t i = 0; i < g_GraphLibCatalog.Count(); ++i) {
        std::string name;
        g_GraphLibCatalog.GetLibName(i, name);
        m_types->addItem(QString::fromStdString(name));
    }
    const int type = g_Profile.GetInt("SystemParam", "CurrentPicLibType", 1);
    const int kind = g_Profile.GetInt("SystemParam", "CurrentPicLibNo", 1);
    const int number = g_Profile.GetInt("SystemParam", "CurrentPicNo", 1);
    m_types->setCurrentIndex(type >= 0 && type < m_types->count() ? type : -1);
    // This selects the first kind and resets the scroll range and position, so the stored kind and
    // number can be applied only after it. The scroll bar then limits the stored number to the
    // range of the source.
    OnSelchangeType();
    m_kinds->setCurrentIndex(kind >= 0 && kind < m_kinds->count() ? kind : -1);
    m_scroll->setValue(number);
    DrawCells();

    // Connected last, so that restoring the stored values above does not redraw the cells at each
    // step; DrawCells was called once for them.
    connect(m_types, &QComboBox::activated, this, [this] { OnSelchangeType(); });
    connect(m_kinds, &QComboBox::activated, this, [this] { OnSelchangeKind(); });
    connect(m_scroll, &QScrollBar::valueChanged, this, [this] { DrawCells(); });
    // textEdited reports only typing, not setText. UpdateNumberField can therefore rewrite the
    // field from DrawCells without starting another round.
    connect(m_number, &QLineEdit::textEdited, this, [this] { DrawCells(); });
}

CGraphLibDlg::~CGraphLibDlg() = default;

int CGraphLibDlg::Source() const
{
    return m_types->currentIndex();
}

int CGraphLibDlg::Kind() const
{
    return m_kinds->currentIndex();
}

int CGraphLibDlg::ScrollPosition() const
{
    return m_scroll->value();
}

bool CGraphLibDlg::DefaultSizeMode() const
{
    return m_defaultSize->isChecked();
}

bool CGraphLibDlg::TextMode() const
{
    return m_number->text().startsWith(QLatin1Char(' '));
}

int CGraphLibDlg::CellNumber(int c) const
{
    // With " AB" in the field, cell 0 shows 65, cell 1 shows 66 and the remaining cells show 32,
    // the blank. The text is split into bytes, so a character of several bytes takes several
    // cells.
    if (TextMode()) {
        // Each cell shows the code of one character typed after the blank.
        const QByteArray bytes = m_number->text().toLocal8Bit();
        const qsizetype at = c + 1;
        // The cast keeps bytes above 127 positive; as a signed char they would be negative and
        // SymbolOutline would refuse them.
        return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 32;
    }
    return ScrollPosition() + c;
}

void CGraphLibDlg::OnSelchangeType()
{
    const int source = Source();
    if (source < 0) {
        m_kinds->clear();
        return;
    }
    m_kinds->clear();
    // Also opens m_library for a library source, so it has to come before DrawCells below.
    m_kinds->addItems(KindNames(source, m_library));
    const int first = source >= kGraphlibFirstLibrary ? 0 : kFirstFontCode;
    // The last position shows the last number in the last cell: no source is asked past it.
    QSignalBlocker block(m_scroll);
    // With the signals blocked, neither the new range nor the new value redraws cells while the
    // kind is still unset; the single DrawCells at the end does it.
    m_scroll->setRange(first, kLastNumber - kCells + 1);
    m_scroll->setValue(first);
    m_kinds->setCurrentIndex(m_kinds->count() > 0 ? 0 : -1);
    DrawCells();
}

void CGraphLibDlg::OnSelchangeKind()
{
    DrawCells();
}

void CGraphLibDlg::DrawCells()
{
    UpdateNumberField();
    // update only asks for a repaint; the symbols are fetched later, in PaintCell, with the
    // selection valid at that moment.
    for (CGraphLibCell* cell : m_cellWidgets)
        cell->update();
}

void CGraphLibDlg::UpdateNumberField()
{
    // In text mode the field is the input itself, and writing a number over it would drop the
    // leading blank and end the mode. Otherwise it shows the selected cell's number: position 40
    // with cell 3 gives 43.
    if (!TextMode())
        m_number->setText(QString::number(ScrollPosition() + m_cell));
}

void CGraphLibDlg::PaintCell(int c, DeviceContext& dc, int width, int height)
{
    dc.SelectPen(g_StockBlackPen);
    dc.SelectBrush(Brush { BS_SOLID, 0xFFFFFF });
    dc.Rectangle(0, 0, width, height);
    dc.IntersectClipRect(0, 0, width, height);
    // A null outline, for an empty slot or when no kind is selected, leaves the framed cell blank.
    std::unique_ptr<COutlinePath> outline = SymbolOutline(Source(), Kind(), CellNumber(c), m_library);
    if (outline)
        StrokeFitted(dc, *outline, 0, 0, width, height);
    dc.RemoveClip();
}

void CGraphLibDlg::PressCell(int c)
{
    m_cell = c;
    UpdateNumberField();
    // Every cell is repainted, because the one selected before has to lose its mark.
    for (CGraphLibCell* cell : m_cellWidgets)
        cell->update();
    m_dragMoves = 0;
    g_DragHelper.BeginDrag(LoadProgramCursor(129), QCursor(Qt::ForbiddenCursor));
}

void CGraphLibDlg::DragMove(const QPoint& globalPoint)
{
    // The first two moves after the press may be a shaky click.
    if (++m_dragMoves >= 3)
        g_DragHelper.DragOver(globalPoint);
}

void CGraphLibDlg::EndDrag()
{
    // No window takes a symbol dropped on it: the drag ends without a drop.
    g_DragHelper.EndDrag();
    m_dragMoves = 0;
}

// Stores the choice, closes the dialog and then places the symbol. The choice is remembered even
// when nothing can be placed, for instance without an active design view. The code after
// QDialog::accept may still read the widgets, since closing only hides the dialog and OpenPicker
// holds the object until its modal run returns.
void CGraphLibDlg::accept()
{
    bool ok = false;
    // The blank of text mode is trimmed, so " 65" gives 65, while " AB" is no number and gives 0.
    int number = m_number->text().trimmed().toInt(&ok);
    if (!ok)
        number = 0;
    g_Profile.WriteInt("SystemParam", "CurrentPicLibType", Source());
    g_Profile.WriteInt("SystemParam", "CurrentPicLibNo", Kind());
    g_Profile.WriteInt("SystemParam", "CurrentPicNo", number);
    QDialog::accept();

    CQUORVINXView* view = GetActiveDesignView();
    if (!view || !view->GetDocument() || Source() < 0 || Kind() < 0 || number < 0 || number > kLastNumber)
        return;
    auto seg = std::make_unique<CGraphlibSeg>(
        static_cast<uint16_t>(Source()), static_cast<uint16_t>(Kind()), static_cast<uint16_t>(number));
    // The outline is measured before m_matrix is set below, as the scales are worked out from this
    // box. Without an outline nothing is placed, and the block is freed on return.
    std::unique_ptr<COutlinePath> outline = seg->GetOutline(nullptr, nullptr);
    if (!outline)
        return;
    const CFloatRect b = outline->Box();
    const float bw = b.right - b.left, bh = b.bottom - b.top;
    CFloatRect box = m_target;
    if (DefaultSizeMode()) {
        // The longer side becomes 100 times the view's scale and the other follows in proportion.
        // At scale 1 a symbol of 200 by 50 gets a box of 100 by 25, starting at the upper left of
        // the drag.
        const float longer = static_cast<float>(100.0 * view->GetScale());
        // A straight line keeps its one extent; a point has none to keep.
        if (bw >= bh) {
            box.right = box.left + (bw > 0 ? longer : 0);
            box.bottom = box.top + (bw > 0 ? longer * bh / bw : 0);
        } else {
            // Here bh is greater than bw, so the division below cannot be by zero.
            box.bottom = box.top + longer;
            box.right = box.left + longer * bw / bh;
        }
    }
    // An extent of zero cannot be stretched: that direction takes the other's scale.
    float sx = bw > 0 ? (box.right - box.left) / bw : 0;
    float sy = bh > 0 ? (box.bottom - box.top) / bh : 0;
    if (bw <= 0)
        sx = bh > 0 ? sy : 1;
    if (bh <= 0)
        sy = bw > 0 ? sx : 1;
    // Maps the symbol's box onto the target box, each direction with its own scale, so a drag of
    // other proportions distorts the symbol. With sx 2, b.left 10 and box.left 100 the shift is
    // 80, and x = 10 lands on 2 * 10 + 80 = 100.
    seg->m_matrix = CMatrix(sx, 0, 0, sy, box.left - sx * b.left, box.top - sy * b.top);
    seg->m_box = box;
    seg->GetOutline(nullptr, nullptr);

    // From here the block is shared by the undo item and the document through a plain pointer, so
    // the unique_ptr must give it up; otherwise it would delete the block on return while both
    // still refer to it.
    CSeg* placed = seg.release();
    CUndoStack& undo = view->GetUndoStack();
    undo.BeginUndoStep(false);
    if (view->IsUndoRecording())
        undo.AppendUndoItem(new CUndoAddSeg(placed));
    view->GetDocument()->AddSeg(placed);
    undo.EndUndoStep();
    placed->InvalidateOnView(view, true);
}

void CGraphLibDlg::reject()
{
    g_Profile.WriteInt("SystemParam", "CurrentPicLibType", Source());
    g_Profile.WriteInt("SystemParam", "CurrentPicLibNo", Kind());
    // The number comes from the scroll position and the selected cell, not from the field, so
    // characters typed in text mode are not stored on cancel.
    g_Profile.WriteInt("SystemParam", "CurrentPicNo", ScrollPosition() + m_cell);
    QDialog::reject();
}

namespace {

void OpenPicker(CQUORVINXView&)
{
    CGraphLibDlg dialog(QApplication::activeWindow());
    RunModalDialog(dialog);
}

QWidget* MakePanel(QWidget* parent)
{
    return new CGraphLibPanel(parent);
}

// The graph-library tool: a radio tool whose drags end in the picker.
void AddGraphLibTool(CQUORVINXView& view)
{
    // Both commands capture this pointer, so they must not be run once the view is gone.
    CQUORVINXView* target = &view;
    view.AddExtensionCommand(
        ID_TOOL_GRAPHLIB,
        [target](int id) {
            CUndoStack& undo = target->GetUndoStack();
            // The tool change is enclosed in an undo step of its own.
            undo.BeginUndoStep();
            target->SetTool(id);
            undo.EndUndoStep();
        },
        [target](CCmdUI& ui) { ui.SetRadio(target->m_currentTool == ui.m_nID); });
}

} // namespace

// Connects this library to the rest of the program through callbacks. No folder is listed here;
// that waits for the first EnsureMounted.
void RegisterGraphLibrary()
{
    AddViewCommandExtension(&AddGraphLibTool);
    InstallGraphlibSymbolSource();
    SetGraphLibPanelFactory(&MakePanel);
    SetGraphLibDialogOpener(&OpenPicker);
    // A new graph-library folder (Path Setting) is listed at once, in the panel too.
    CQUORVINXApp::SetGraphLibCatalogReload([] {
        // A catalogue not listed yet is listed from the new folder when first asked.
        if (g_GraphLibCatalog.IsMounted())
            g_GraphLibCatalog.Mount();
        CMDIMainFrame* frame = GetMainFrame();
        if (frame && frame->HasBars()) {
            // The cast gives null when the toolbar holds no such panel, and nothing is refilled.
            // FillSources calls EnsureMounted itself, so an existing panel shows the new folder
            // even if the catalogue had not been listed before.
            if (auto* panel = dynamic_cast<CGraphLibPanel*>(frame->PanelToolBar().GraphLibPanel()))
                panel->FillSources();
        }
    });
}
