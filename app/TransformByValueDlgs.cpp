/*
 * Applies typed angles, mirror choices, sizes and copy grids to the selected blocks of a drawing
 * view. Rotate, skew and mirror share one path: a matrix is built from the selection box, the
 * moved corners are checked against the page range, and the transform runs as one undo step. Scale
 * ties width, height and ratio together while the user types and maps the old box onto a new one
 * on OK. Multiple duplicate turns the selection into bytes once and reads them back for each grid
 * cell. The tracker's handles are hidden before blocks change and shown again afterwards.
 */
#include "app/TransformByValueDlgs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "model/Helpers.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "resources/DialogIds.h"

using namespace dlg;

namespace {

// Sizes as the dialogs show them: two decimals, or two decimals left-aligned in eight places.
QString Fixed(double value)
{
    return QString::asprintf("%.2f", value);
}

// The padding leaves trailing blanks, so 12.5 becomes "12.50" and three spaces. EditNumber still
// reads this as 12.5, because it stops at the first character that is not part of the number.
QString Padded(double value)
{
    return QString::asprintf("%-8.2f", value);
}

// The selection's box and whether anything is selected, the marks hidden first.
bool HideAndReadSelection(CQUORVINXView& view, CFloatRect* box)
{
    view.m_segTracker.HideHandles(nullptr);
    return view.m_segTracker.Recalc(box) != 0;
}

// Measures again before showing, because the blocks may have moved since HideAndReadSelection hid
// the handles.
void RecountAndShow(CQUORVINXView& view)
{
    view.m_segTracker.Recalc(nullptr);
    view.m_segTracker.ShowHandles(nullptr);
}

// Applies the matrix to the selection as one undo step; the document remembers it was changed.
void TransformAsOneStep(CQUORVINXView& view, const CMatrix& matrix)
{
    CUndoStack& undo = view.GetUndoStack();
    undo.BeginUndoStep(false);
    view.m_segTracker.TransformSelection(matrix);
    undo.EndUndoStep();
    if (view.GetDocument())
        view.GetDocument()->SetModifiedFlag();
}

// Typed values that would carry the selection beyond the page's coordinate range are refused
// with this message.
void SayBeyondPageRange(const char* title)
{
    // snprintf cuts a longer text to this buffer instead of writing past it.
    char message[160];
    std::snprintf(message, sizeof message,
        "The selection would reach beyond the page's coordinate range (%.0f mm each way). Please type "
        "a smaller value.",
        kPageCoordinateLimit);
    ShowMessageBox(title, message, MB_ICON_WARNING);
}

// Runs the common frame of rotate, skew and mirror: marks hidden, the matrix built about the
// selection box when the values ask for a change and something is selected, marks shown. False,
// with nothing changed, when the result would leave the page's coordinate range.
template <typename MakeMatrix>
bool TransformSelectionBy(CQUORVINXView* view, bool changes, const char* title, MakeMatrix make)
{
    // Without a view there is nothing to refuse, so the caller may close its dialog.
    if (!view)
        return true;
    CFloatRect box;
    bool taken = true;
    // The selection is read before `changes` is tested, so the handles are hidden on every path
    // and the RecountAndShow below always has its counterpart.
    if (HideAndReadSelection(*view, &box) && changes) {
        // The maker hands over a new matrix, which is freed here whether or not it gets applied.
        std::unique_ptr<CMatrix> matrix(make(box));
        // Four corners are enough for these matrices: they keep straight lines straight, so
        // whatever lies inside the box lands inside the moved quad.
        FloatPoint corners[4];
        matrix->TransformRectToQuad(box, corners);
        // Each corner is passed as a box of no size, which turns the range test for boxes into one
        // for points.
        taken = std::all_of(std::begin(corners), std::end(corners),
            [](const FloatPoint& p) { return IsWithinPageRange(p.x, p.y, p.x, p.y); });
        if (taken)
            TransformAsOneStep(*view, *matrix);
    }
    RecountAndShow(*view);
    // The message waits until the handles are back, so the view is complete while the box is open.
    if (!taken)
        SayBeyondPageRange(title);
    return taken;
}

} // namespace

// ---- Shared helpers ----

double EditNumber(const QLineEdit* edit, int maxChars)
{
    // Text past maxChars is dropped before parsing. Unreadable text gives 0, so callers cannot
    // tell it from a typed 0. As from_chars ignores the locale, the decimal sign is a point
    // everywhere.
    const std::string text = edit->text().left(maxChars).toStdString();
    const char* first = text.c_str();
    const char* last = first + text.size();
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand:
    // " +12.5" reads as 12.5. The cast matters because isspace is undefined for negative char
    // values, which non-ASCII text can contain.
    while (first < last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    if (first < last && *first == '+')
        ++first;
    double value = 0;
    // Parsing may end before the text does, so "12.5mm" gives 12.5. A number too large for a
    // double sets ec and ends up as 0.
    const auto [end, ec] = std::from_chars(first, last, value);
    // Infinities and NaNs would spread through every coordinate they touch.
    if (ec != std::errc() || end == first || !std::isfinite(value))
        return 0;
    return value;
}

// Reads the leading whole number and ignores the rest: "3.9" gives 3 and text without digits gives
// 0.
int EditWholeNumber(const QLineEdit* edit)
{
    const std::string text = edit->text().left(20).toStdString();
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Clamping keeps a huge entry huge. A plain cast could wrap 99999999999 to a small count that
    // RefuseGridSize would let through.
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// True means refused, with the user already told. Counts below 1 pass, because
// CMultiDuplicateDlg::OnOK makes no copies for them. The arguments are long long so that the
// product of two int counts cannot overflow.
bool RefuseGridSize(long long columns, long long rows)
{
    if (columns < 1 || rows < 1 || columns * rows <= kMaxGridCells)
        return false;
    ShowMessageBox("QUORVINX",
        "A grid of " + std::to_string(columns) + " x " + std::to_string(rows) + " is more than "
            + std::to_string(kMaxGridCells) + " copies. Please choose fewer.",
        MB_ICON_WARNING);
    return true;
}

// Returns the selected blocks as bytes that AddCopies can read any number of times, or an empty
// vector when nothing is selected.
std::vector<uint8_t> SelectedRecords(const CSegArray& segs)
{
    // A list that only names the document's blocks: it lets go of them however it is left.
    struct Borrowed {
        CSegArray list;
        // This body runs before the member list is destroyed, so the list's own destructor no
        // longer finds the document's blocks in it.
        ~Borrowed() { list.RemoveAll(); }
    } borrowed;
    for (CSeg* seg : segs)
        if (seg && seg->m_selected)
            borrowed.list.Add(seg);
    std::vector<uint8_t> records;
    // A result no longer than the empty length means that no block was written. Clearing the bytes
    // lets callers test for this with empty().
    if (borrowed.list.AppendToBuffer(records) <= kSegBufferEmptyLength)
        records.clear();
    return records;
}

// Adds one copy of the recorded blocks, shifted by (dx, dy), and returns the number of blocks
// added. It returns 0 without a document, without records or when reading fails. It opens no undo
// step itself; OnOK below wraps all its calls in one.
int AddCopies(CQUORVINXView& view, const std::vector<uint8_t>& records, float dx, float dy)
{
    CQUORVINXDoc* document = view.GetDocument();
    if (!document || records.empty())
        return 0;
    // Every call reads the bytes anew, so each grid cell gets blocks of its own.
    SegBufferStatus status;
    std::unique_ptr<CSegArray> list
        = CSegArray::ReadFromMemory(records.data(), records.size(), &status, true);
    // A partly read list is dropped whole, so the document never receives half a copy.
    if (!list || !status.complete)
        return 0;
    const bool recording = view.IsUndoRecording() != 0;
    for (int i = list->GetSize() - 1; i >= 0; --i) {
        CSeg* seg = list->GetAt(i);
        if (dx != 0 || dy != 0)
            seg->Offset(dx, dy);
        // The undo item refers to the very block that goes into the document below, already at its
        // shifted place.
        if (recording)
            view.GetUndoStack().AppendUndoItem(new CUndoAddSeg(seg));
    }
    // The count has to be taken before RemoveAll empties the list.
    const int added = list->GetSize();
    document->AppendSegs(*list);
    // The document holds the blocks now, so the temporary list must let go of them before it is
    // destroyed.
    list->RemoveAll();
    return added;
}

// Looked up at each use, so a dialog made without a view works on the design view active at that
// moment. The result can still be null, and callers check for it.
CQUORVINXView* TargetView(CQUORVINXView* view)
{
    return view ? view : GetActiveDesignView();
}

// ---- Rotate ----

CRotateDlg::CRotateDlg(CQUORVINXView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_ROTATE));
    setWindowTitle(QStringLiteral("Rotate"));
    m_pAngle = Control<QLineEdit>(this, IDC_ROTATE_ANGLE);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok, QStringLiteral("CANCEL"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Angle:"), m_pAngle);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CRotateDlg::OnOK);
    // Comes last because it writes to the edit set up above.
    OnInitDialog();
}

int CRotateDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CRotateDlg::OnInitDialog()
{
    m_pAngle->setText(QStringLiteral("0.0"));
    m_pAngle->setFocus();
    m_pAngle->selectAll();
}

void CRotateDlg::OnOK()
{
    // An angle that cannot be read counts as 0: nothing is transformed, no undo step is made and
    // the dialog closes.
    const auto angle = static_cast<float>(EditNumber(m_pAngle));
    // When the result would leave the page range the dialog stays open, so the user can correct
    // the angle.
    if (TransformSelectionBy(TargetView(m_view), angle != 0, "Rotate",
            [angle](const CFloatRect& b) { return MakeRotationMatrix(b.left, b.top, b.right, b.bottom, angle); }))
        accept();
}

// ---- Skew ----

CSkewDlg::CSkewDlg(CQUORVINXView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_SKEW));
    setWindowTitle(QStringLiteral("Skew"));
    m_pXAngle = Control<QLineEdit>(this, IDC_SKEW_X_ANGLE);
    m_pYAngle = Control<QLineEdit>(this, IDC_SKEW_Y_ANGLE);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok, QStringLiteral("CANCEL"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("X Angle:"), m_pXAngle);
    form->addRow(QStringLiteral("YAngle:"), m_pYAngle);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CSkewDlg::OnOK);
    OnInitDialog();
}

int CSkewDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CSkewDlg::OnInitDialog()
{
    m_pXAngle->setText(QStringLiteral("0.0"));
    m_pYAngle->setText(QStringLiteral("0.0"));
    m_pXAngle->setFocus();
    m_pXAngle->selectAll();
}

void CSkewDlg::OnOK()
{
    const auto ax = static_cast<float>(EditNumber(m_pXAngle));
    const auto ay = static_cast<float>(EditNumber(m_pYAngle));
    // One angle other than 0 is enough. Both go into a single matrix, so undo takes them back
    // together.
    if (TransformSelectionBy(TargetView(m_view), ax != 0 || ay != 0, "Skew",
            [ax, ay](const CFloatRect& b) { return MakeSkewMatrix(b.left, b.top, b.right, b.bottom, ax, ay); }))
        accept();
}

// ---- Mirror ----

CMirrorDlg::CMirrorDlg(CQUORVINXView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_MIRROR));
    setWindowTitle(QStringLiteral("Mirror"));
    m_pHorz = Control<QCheckBox>(this, IDC_MIRROR_HORZ);
    m_pHorz->setText(QStringLiteral("Left to right"));
    m_pVert = Control<QCheckBox>(this, IDC_MIRROR_VERT);
    m_pVert->setText(QStringLiteral("Top to bottom"));
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok, QStringLiteral("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pHorz);
    layout->addWidget(m_pVert);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CMirrorDlg::OnOK);
}

int CMirrorDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CMirrorDlg::OnOK()
{
    const bool h = m_pHorz->isChecked();
    const bool v = m_pVert->isChecked();
    // With neither box ticked the call changes nothing and still returns true, so the dialog
    // simply closes.
    if (TransformSelectionBy(TargetView(m_view), h || v, "Mirror", [h, v](const CFloatRect& b) {
            return MakeMirrorMatrix(b.left, b.top, b.right, b.bottom, h ? 1 : 0, v ? 1 : 0);
        }))
        accept();
}

// ---- Scale ----

CScaleDlg::CScaleDlg(CQUORVINXView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_SCALE));
    setWindowTitle(QStringLiteral("Scacle"));
    m_pWidth = Control<QLineEdit>(this, IDC_SCALE_WIDTH);
    m_pHeight = Control<QLineEdit>(this, IDC_SCALE_HEIGHT);
    m_pProportion = Control<QCheckBox>(this, IDC_SCALE_PROPORTION);
    m_pProportion->setText(QStringLiteral("Proportion"));
    m_pRatio = Control<QLineEdit>(this, IDC_SCALE_RATIO);
    m_pUnit = Control<QLabel>(this, IDC_SCALE_UNIT);
    m_pUnit->setText(QStringLiteral("mm 3<n"));
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok, QStringLiteral("CANCEL"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("X:"), m_pWidth);
    form->addRow(QStringLiteral("Y:"), m_pHeight);
    form->addRow(m_pProportion);
    form->addRow(QStringLiteral("Ratio:"), m_pRatio);
    auto* mode = new QGroupBox(QStringLiteral("Mode"), this);
    auto* unit = new QFormLayout(mode);
    unit->addRow(QStringLiteral("Unit:"), m_pUnit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(mode);
    layout->addLayout(buttons);

    // textChanged also fires when the code itself sets a text, so the three size handlers rely on
    // m_updating to keep from calling each other endlessly. The check box uses clicked, which
    // setChecked does not emit.
    connect(m_pWidth, &QLineEdit::textChanged, this, [this] { OnUpdateWidth(); });
    connect(m_pHeight, &QLineEdit::textChanged, this, [this] { OnUpdateHeight(); });
    connect(m_pRatio, &QLineEdit::textChanged, this, [this] { OnUpdateRatio(); });
    connect(m_pProportion, &QCheckBox::clicked, this, [this] { OnProportion(); });
    connect(ok, &QPushButton::clicked, this, &CScaleDlg::OnOK);
    OnInitDialog();
}

int CScaleDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CScaleDlg::OnInitDialog()
{
    if (CQUORVINXView* view = TargetView(m_view))
        view->m_segTracker.Recalc(&m_box);
    // Keeps the handlers connected in the constructor from recalculating while the first values
    // are filled in.
    m_updating = true;
    m_pRatio->setText(QStringLiteral("1"));
    m_proportion = 1;
    m_pProportion->setChecked(true);
    ShowSize(m_pWidth, std::fabs(m_box.right - m_box.left), true);
    ShowSize(m_pHeight, std::fabs(m_box.bottom - m_box.top), true);
    m_pUnit->setText(QStringLiteral("mm 2<n"));
    m_updating = false;
    m_pWidth->setFocus();
}

// Stores the exact value beside the text shown for it, so that SizeOf can return the unrounded
// size. Callers set m_updating first, because setText runs the textChanged handlers. An edit other
// than m_pWidth is taken as the height.
void CScaleDlg::ShowSize(QLineEdit* edit, double value, bool padded)
{
    const QString text = padded ? Padded(value) : Fixed(value);
    if (edit == m_pWidth) {
        m_widthText = text;
        m_widthValue = value;
    } else {
        m_heightText = text;
        m_heightValue = value;
    }
    edit->setText(text);
}

// A width of 33.333 shown as "33.33" comes back as 33.333 while the text is unchanged; once the
// user types "34", that is parsed instead.
double CScaleDlg::SizeOf(const QLineEdit* edit) const
{
    // The shown text is rounded to two decimals: read back, it would rescale a selection the
    // user never asked to change.
    if (edit == m_pWidth && edit->text() == m_widthText)
        return m_widthValue;
    if (edit == m_pHeight && edit->text() == m_heightText)
        return m_heightValue;
    return EditNumber(edit);
}

// Derives height and ratio from a typed width. With a box of 40 x 20, typing 60 gives r = 1.5, a
// height of 30.00 and a ratio of 1.50. A box of no width has no ratio to work with, so the other
// fields stay as they are.
void CScaleDlg::OnUpdateWidth()
{
    const double w = m_box.right - m_box.left;
    if (m_updating || !m_proportion || w == 0)
        return;
    m_updating = true;
    const double r = EditNumber(m_pWidth) / w;
    ShowSize(m_pHeight, (m_box.bottom - m_box.top) * r, false);
    m_pRatio->setText(Fixed(r));
    m_updating = false;
}

// The same the other way round: typing a height of 10 for the 40 x 20 box gives r = 0.5 and a
// width of 20.00.
void CScaleDlg::OnUpdateHeight()
{
    const double h = m_box.bottom - m_box.top;
    if (m_updating || !m_proportion || h == 0)
        return;
    m_updating = true;
    const double r = EditNumber(m_pHeight) / h;
    ShowSize(m_pWidth, (m_box.right - m_box.left) * r, false);
    m_pRatio->setText(Fixed(r));
    m_updating = false;
}

// Works whether or not the proportion box is ticked. Sizes are computed from m_box, not from the
// shown numbers, so typing "1" and then "1.5" does not compound: 40 x 20 becomes 60.00 x 30.00.
void CScaleDlg::OnUpdateRatio()
{
    if (m_updating)
        return;
    m_updating = true;
    const double r = EditNumber(m_pRatio);
    ShowSize(m_pWidth, (m_box.right - m_box.left) * r, false);
    ShowSize(m_pHeight, (m_box.bottom - m_box.top) * r, false);
    m_updating = false;
}

// Affects only later typing; the sizes already shown are not brought into proportion here.
void CScaleDlg::OnProportion()
{
    m_proportion = m_pProportion->isChecked() ? 1 : 0;
}

void CScaleDlg::OnOK()
{
    const double x = SizeOf(m_pWidth);
    const double y = SizeOf(m_pHeight);
    // Both sizes must be above 0. Otherwise OK does nothing and the dialog stays open.
    if (!(x > 0) || !(y > 0))
        return;
    if (!IsWithinPageRange(m_box.left, m_box.top, m_box.left + x, m_box.top + y)) {
        SayBeyondPageRange("Scale");
        return;
    }
    // The left and top edges stay fixed and only the other two move: with left at 10, a width of
    // 60 puts the right edge at 70.
    const CFloatRect target(
        m_box.left, m_box.top, static_cast<float>(m_box.left + x), static_cast<float>(m_box.top + y));
    if (CQUORVINXView* view = TargetView(m_view)) {
        // A size left as shown asks for no change: no step for it.
        if (HideAndReadSelection(*view, &m_box) && !(target == m_box)) {
            CUndoStack& undo = view->GetUndoStack();
            undo.BeginUndoStep(false);
            view->m_segTracker.ScaleSelection(m_box, target, true);
            undo.EndUndoStep();
            if (view->GetDocument())
                view->GetDocument()->SetModifiedFlag();
        }
        // Needed even when nothing was scaled, because HideAndReadSelection has hidden the handles
        // by then.
        RecountAndShow(*view);
    }
    accept();
}

// ---- Multiple duplicate ----

CMultiDuplicateDlg::CMultiDuplicateDlg(CQUORVINXView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_MULTI_DUPLICATE));
    setWindowTitle(QStringLiteral("Multiple Duplicate"));
    m_pWidth = Control<QLabel>(this, IDC_DUP_WIDTH);
    m_pHeight = Control<QLabel>(this, IDC_DUP_HEIGHT);
    m_pColumns = Control<QLineEdit>(this, IDC_DUP_COLUMNS);
    m_pRows = Control<QLineEdit>(this, IDC_DUP_ROWS);
    m_pXGaps = Control<QLineEdit>(this, IDC_DUP_XGAPS);
    m_pYGaps = Control<QLineEdit>(this, IDC_DUP_YGAPS);
    m_pXGapsLabel = Control<QLabel>(this, IDC_DUP_XGAPS_LABEL);
    m_pXGapsLabel->setText(QStringLiteral("XGaps:"));
    m_pYGapsLabel = Control<QLabel>(this, IDC_DUP_YGAPS_LABEL);
    m_pYGapsLabel->setText(QStringLiteral("YGaps:"));
    m_pFillPage = Control<QCheckBox>(this, IDC_DUP_FILL_PAGE);
    m_pFillPage->setText(QStringLiteral("Fill the page"));
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok, QStringLiteral("Cancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Width:"), m_pWidth);
    form->addRow(QStringLiteral("Height:"), m_pHeight);
    form->addRow(QStringLiteral("Columns:"), m_pColumns);
    form->addRow(QStringLiteral("Rows:"), m_pRows);
    form->addRow(m_pXGapsLabel, m_pXGaps);
    form->addRow(m_pYGapsLabel, m_pYGaps);
    form->addRow(m_pFillPage);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_pFillPage, &QCheckBox::clicked, this, [this] { OnFillPage(); });
    connect(ok, &QPushButton::clicked, this, &CMultiDuplicateDlg::OnOK);
    OnInitDialog();
}

int CMultiDuplicateDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CMultiDuplicateDlg::OnInitDialog()
{
    CQUORVINXView* view = TargetView(m_view);
    if (view && view->m_segTracker.Recalc(&m_box) != 0) {
        m_pWidth->setText(Padded(std::fabs(m_box.right - m_box.left)));
        m_pHeight->setText(Padded(std::fabs(m_box.bottom - m_box.top)));
    }
    // With these defaults OK makes one copy, 2.0 to the right of the selection, since the first
    // cell is the selection itself.
    m_pXGaps->setText(QStringLiteral("2.0"));
    m_pYGaps->setText(QStringLiteral("2.0"));
    m_pColumns->setText(QStringLiteral("2"));
    m_pRows->setText(QStringLiteral("1"));
}

// Ticking the box changes what the two fields mean: the space on both sides of every cell instead
// of the gap between neighbours. Unticking restores the labels but keeps the numbers and counts as
// they are.
void CMultiDuplicateDlg::OnFillPage()
{
    if (m_pFillPage->isChecked()) {
        m_pXGapsLabel->setText(QStringLiteral("Space LR:"));
        m_pYGapsLabel->setText(QStringLiteral("Space UB:"));
        FitToPage();
    } else {
        m_pXGapsLabel->setText(QStringLiteral("XGaps:"));
        m_pYGapsLabel->setText(QStringLiteral("YGaps:"));
    }
}

// Computes how many cells fit the page with the spaces as they stand when the box is ticked. A
// selection 40 wide with a space of 5 makes a cell of 50, so a page 200 wide takes 4 columns.
void CMultiDuplicateDlg::FitToPage()
{
    const auto space = [](QLineEdit* edit) {
        double s = EditNumber(edit);
        // A negative space is replaced by 1.0 and written back, so that OnOK later reads a usable
        // number from the field.
        if (s < 0)
            s = 1.0;
        edit->setText(Fixed(s));
        return s;
    };
    const double sx = space(m_pXGaps);
    const double sy = space(m_pYGaps);
    const double cw = std::fabs(m_box.right - m_box.left) + 2 * sx;
    const double ch = std::fabs(m_box.bottom - m_box.top) + 2 * sy;
    CQUORVINXView* view = TargetView(m_view);
    const CPageInfo* page = view && view->GetDocument() ? &view->GetDocument()->GetPageInfo() : nullptr;
    // A cell of no width (a vertical line without spaces) fits the page once, not endlessly.
    const auto fit = [](double length, double cell) {
        if (!(cell > 0))
            return 1;
        // At least one cell remains, even when the selection is larger than the page or there is
        // no page and the length is 0.
        return std::max(1, TruncateToInt(static_cast<float>(length / cell)));
    };
    m_pColumns->setText(QString::number(fit(page ? page->m_width : 0, cw)));
    m_pRows->setText(QString::number(fit(page ? page->m_height : 0, ch)));
}

void CMultiDuplicateDlg::OnOK()
{
    const int columns = EditWholeNumber(m_pColumns);
    const int rows = EditWholeNumber(m_pRows);
    // Kept as text because the field may list several gaps, which are picked out one by one
    // further down.
    const std::string xGaps = m_pXGaps->text().left(220).toStdString();
    const std::string yGaps = m_pYGaps->text().left(220).toStdString();
    // Comes before anything is touched, so a refused grid leaves the view unchanged and the dialog
    // open.
    if (RefuseGridSize(columns, rows))
        return;
    CQUORVINXView* view = TargetView(m_view);
    if (!view) {
        accept();
        return;
    }
    const float w = std::fabs(m_box.right - m_box.left);
    const float h = std::fabs(m_box.bottom - m_box.top);
    view->m_segTracker.HideHandles(nullptr);
    CUndoStack& undo = view->GetUndoStack();
    // Opened before the selection is moved, so that one undo takes back the move and all the
    // copies.
    undo.BeginUndoStep(false);
    // Offsets of each column and row from the first cell; a count below 1 makes no copies,
    // whatever the other count says.
    const bool grid = columns >= 1 && rows >= 1;
    // Without a valid grid each list holds a single 0, which also keeps a negative count from
    // being cast to an enormous size.
    std::vector<float> dx(grid ? static_cast<size_t>(columns) : 1, 0.0f);
    std::vector<float> dy(grid ? static_cast<size_t>(rows) : 1, 0.0f);
    if (m_pFillPage->isChecked()) {
        const auto sx = static_cast<float>(EditNumber(m_pXGaps));
        const auto sy = static_cast<float>(EditNumber(m_pYGaps));
        // Puts the selection into the first cell, its left top corner at (sx, sy). With left at 30
        // and a space of 5 it moves by -25. This must happen before the records are taken below,
        // because the offsets count from the moved position.
        view->m_segTracker.MoveSelection(sx - m_box.left, sy - m_box.top);
        // Neighbouring cells each bring their own space: a width of 40 with 5 on both sides gives
        // offsets 0, 50, 100.
        for (size_t i = 1; i < dx.size(); ++i)
            dx[i] = static_cast<float>(i) * (w + 2 * sx);
        for (size_t j = 1; j < dy.size(); ++j)
            dy[j] = static_cast<float>(j) * (h + 2 * sy);
    } else {
        // The n-th gap of a list; past its end the last number found, 0 before any.
        const auto fill = [](std::vector<float>& offsets, const std::string& gaps, float size) {
            float last = 0;
            // Each offset builds on the one before. With size 40, four columns and a list holding
            // 2 and then 5, the offsets are 0, 42, 87 and 132, the 5 being used again for the last
            // gap.
            for (size_t k = 1; k < offsets.size(); ++k) {
                float gap = 0;
                if (GetNumberField(gaps, gap, static_cast<int>(k - 1)))
                    last = gap;
                offsets[k] = offsets[k - 1] + size + last;
            }
        };
        fill(dx, xGaps, w);
        fill(dy, yGaps, h);
    }
    // Taken once, before the first copy is added, so that no copy can find its way into the next
    // cell. Without a document the bytes are empty and AddCopies adds nothing.
    const std::vector<uint8_t> records
        = view->GetDocument() ? SelectedRecords(view->GetDocument()->GetSegArray()) : std::vector<uint8_t> {};
    int added = 0;
    // The first cell is skipped because the selection already fills it: a 3 x 2 grid makes 5
    // copies. `added` counts blocks, so two selected blocks give 10.
    for (size_t j = 0; grid && j < dy.size(); ++j)
        for (size_t i = 0; i < dx.size(); ++i)
            if (i != 0 || j != 0)
                added += AddCopies(*view, records, dx[i], dy[j]);
    // Filling the page moves the selection even when the grid has one cell, so it counts as a
    // change without copies, provided something is selected.
    if ((added > 0 || m_pFillPage->isChecked()) && view->GetDocument()
        && view->m_segTracker.m_selectedCount > 0)
        view->GetDocument()->SetModifiedFlag();
    view->m_segTracker.ShowHandles(nullptr);
    undo.EndUndoStep();
    view->Invalidate(false);
    accept();
}
