/*
 * Five modal dialogs for shapes. The polygon dialog only stores settings and previews them; the
 * other four build glyph blocks from the typed sizes and add them to the active design view's
 * document as one undo step. Table, rectangle and circle place their block by the left and top of
 * the drag band in g_DragState, while the frame dialog works from the boxes of the selected
 * blocks. Each constructor makes the controls, connects them and then calls OnInitDialog; OnOK
 * reads the edits as text, and accept() closes the dialog. Shapes made in a loop are merged into a
 * single block by Collect before AddBuiltBlock hands it over.
 */
#include "app/ShapeDlgs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "model/CircleSeg.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "model/PolygonBuilders.h"
#include "model/SegArray.h"
#include "platform/DeviceContext.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/Profile.h"
#include "resources/DialogIds.h"

using namespace dlg;

namespace {

// Settings section shared by the dialogs here that remember their input.
constexpr const char* kSystemParam = "SystemParam";
// Texts the settings keep of an edit.
constexpr int kStoredTextLength = 30;
constexpr double kDegreesToRadians = 3.1415926 / 180;

// The limit counts UTF-16 units of the edit, not bytes, so the UTF-8 result can be longer than
// maxChars when the text is not plain ASCII.
std::string EditText(const QLineEdit* edit, int maxChars)
{
    return edit->text().left(maxChars).toStdString();
}

// The leading number of a text (blanks and a '+' before it allowed), as the C library reads
// it but in any locale; 0 when the text starts with no number.
double ParseNumber(const std::string& text)
{
    const char* first = text.c_str();
    const char* last = first + text.size();
    // The cast matters: isspace is undefined for a negative char, which a byte of a non-ASCII
    // letter can be.
    while (first < last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    // from_chars accepts a minus but no plus, so the plus is stepped over by hand. With the blanks
    // skipped too, " +2.5mm" gives 2.5.
    if (first < last && *first == '+')
        ++first;
    double value = 0;
    // A number outside the range of a double also ends here and gives 0, not infinity.
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0;
    return value;
}

// The comma list's numbers in order, as the table reads them: an empty field repeats the
// number before it, a trailing comma the last one once. A character that is no digit, '-',
// '.' or ',' ends the list there; fields complete before it still count, so "50, 80" is one
// column. Each field is looked up in the text up to the comma that ends it, which leaves what
// follows unchecked. An empty text holds no number.
std::vector<float> ListNumbers(const std::string& text)
{
    std::vector<float> numbers;
    if (text.empty())
        return numbers;
    // The end moves one comma further per round. For "200,,50" the lookups see "200", then "200,",
    // then the whole text, and give 200, 200 and 50.
    size_t end = text.find(',');
    for (int n = 0;; ++n) {
        float value = 0;
        // This is the only way out of the loop. Once no comma is left, end stays npos and the
        // whole text is looked up with a growing n, until GetNumberField finds no such field.
        if (!GetNumberField(text.substr(0, end), value, n))
            break;
        numbers.push_back(value);
        if (end != std::string::npos)
            end = text.find(',', end + 1);
    }
    return numbers;
}

// Adds a block a dialog built to the active view's document as one undo step and repaints its
// place; without a design view the block is dropped.
void AddBuiltBlock(std::unique_ptr<CGlyphSeg> block)
{
    CQUORVINXView* view = GetActiveDesignView();
    CQUORVINXDoc* document = view ? view->GetDocument() : nullptr;
    // Tested before the undo step opens, so a dialog whose input made no shape leaves no step
    // behind.
    if (!block || !document)
        return;
    CUndoStack& undo = view->GetUndoStack();
    undo.BeginUndoStep(false);
    // From here on the block is a raw pointer that goes to both the undo record and the document,
    // so the unique_ptr has to let go of it first.
    CGlyphSeg* seg = block.release();
    if (view->IsUndoRecording())
        undo.AppendUndoItem(new CUndoAddSeg(seg));
    document->AddSeg(seg);
    undo.EndUndoStep();
    seg->InvalidateOnView(view, true);
}

// Appends the shape to the block, or makes it the block when there is none yet.
void Collect(std::unique_ptr<CGlyphSeg>& block, std::unique_ptr<CGlyphSeg> shape)
{
    // A shape that could not be made is skipped, and what was collected before stays as it is.
    if (!shape)
        return;
    if (!block)
        block = std::move(shape);
    else
        block->AppendOutline(*shape);
}

} // namespace

// ---- Regular polygon settings ----

CRightPolygonDlg::CRightPolygonDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_RIGHT_POLYGON));
    setWindowTitle(QStringLiteral("RightPolygonSetting"));

    m_pCount = Edit(this, IDC_POLYGON_COUNT);
    // Its range runs upwards: the up arrow counts up.
    auto* spin = new UpDown(
        this, IDC_POLYGON_SPIN, [this](int delta) { OnDeltaposSpin(m_spinPos, delta); }, 1);
    m_pWidth = Edit(this, IDC_POLYGON_WIDTH);
    m_pSharp = Control<QCheckBox>(this, IDC_POLYGON_SHARP);
    m_pSharp->setText(QStringLiteral("Sharp"));
    m_pPreview = new PreviewFrame(this, 0, QSize(120, 120), [this](DeviceContext& dc, int w, int h) { DrawPreview(dc, w, h); });
    m_pPreview->setObjectName(QString::number(IDC_POLYGON_PREVIEW));
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* count = new QHBoxLayout;
    count->addWidget(m_pCount);
    count->addWidget(spin);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Borders:"), count);
    form->addRow(QStringLiteral("Line Width:"), m_pWidth);
    form->addRow(m_pSharp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pPreview, 1);
    layout->addLayout(buttons);

    // Connected before OnInitDialog runs, so the texts it sets already reach these handlers. The
    // preview must exist by then, because OnChangeCount repaints it.
    connect(m_pCount, &QLineEdit::textChanged, this, [this] { OnChangeCount(); });
    // A repaint is enough after a change: DrawPreview reads the edits and the check box afresh
    // each time and keeps no copy of their values.
    connect(m_pWidth, &QLineEdit::textChanged, m_pPreview, [this] { m_pPreview->update(); });
    connect(m_pSharp, &QCheckBox::clicked, m_pPreview, [this] { m_pPreview->update(); });
    connect(ok, &QPushButton::clicked, this, &CRightPolygonDlg::OnOK);

    OnInitDialog();
    ok->setFocus();
}

int CRightPolygonDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CRightPolygonDlg::OnInitDialog()
{
    m_pCount->setText(QString::number(g_Profile.GetInt(kSystemParam, "PolygonAmount", kMinCorners)));
    // Sets m_spinPos directly, whether or not setting the text raised a change signal.
    OnChangeCount();
    m_pWidth->setText(
        QString::fromStdString(g_Profile.GetString(kSystemParam, "PolygonWidth", "0")).left(79));
    // setChecked does not emit clicked, so this asks for no repaint. The update requested by
    // OnChangeCount is only queued and paints after the box has its state.
    m_pSharp->setChecked(g_Profile.GetInt(kSystemParam, "SHARPPOLYGON", 0) != 0);
}

// A step past either end is ignored. An accepted one travels through the edit: setText raises
// textChanged, and OnChangeCount then stores the new position.
void CRightPolygonDlg::OnDeltaposSpin(int pos, int delta)
{
    // The edit holds the value; the control follows it when the edit changes.
    const int next = pos + delta;
    if (next >= kMinCorners && next <= kMaxCorners)
        m_pCount->setText(QString::number(next));
}

void CRightPolygonDlg::OnChangeCount()
{
    // strtoll saturates on huge input, and the clamp comes before the narrowing to int, so a long
    // row of digits ends at kMaxCorners. An empty edit reads as 0 and puts the position at
    // kMinCorners, while the text itself is left alone.
    const long long typed = std::strtoll(m_pCount->text().toStdString().c_str(), nullptr, 10);
    m_spinPos = static_cast<int>(std::clamp<long long>(typed, kMinCorners, kMaxCorners));
    m_pPreview->update();
}

void CRightPolygonDlg::DrawPreview(DeviceContext& dc, int w, int h)
{
    dc.Rectangle(0, 0, w, h);
    // Holds the corners really drawn: it stays 0 on each early return and is set only after the
    // outline is on the screen.
    m_previewCorners = 0;
    // The count is read as typed on every keystroke: anything below a triangle shows nothing,
    // and the corners stop where the up-down control stops.
    const long long typed = std::strtoll(m_pCount->text().toStdString().c_str(), nullptr, 10);
    if (typed < kMinCorners)
        return;
    const int n = static_cast<int>(std::min<long long>(typed, kMaxCorners));
    // The preview shows only whether there is a line width. Any whole number other than 0 gives a
    // ring of 5, so 3 and 40 look the same.
    const float ring = std::strtoll(m_pWidth->text().toStdString().c_str(), nullptr, 10) != 0 ? 5.0f : 0.0f;
    const float x1 = 5;
    const float y1 = 5;
    const float x2 = static_cast<float>(w - 5);
    const float y2 = static_cast<float>(h - 5);
    // The star depth is an eighth of the shorter side inside the margins. A 120 by 120 area leaves
    // 110, which gives 13.75.
    const float star = m_pSharp->isChecked() ? std::min(x2 - x1, y2 - y1) / 8 : 0.0f;
    std::unique_ptr<CGlyphSeg> shape = MakeRegularPolygonGlyph(x1, y1, x2, y2, n, ring, star);
    if (!shape)
        return;
    const CMatrix identity;
    shape->DrawOutline(dc, &identity, nullptr);
    m_previewCorners = n;
}

void CRightPolygonDlg::OnOK()
{
    g_Profile.WriteInt(kSystemParam, "SHARPPOLYGON", m_pSharp->isChecked() ? 1 : 0);
    g_Profile.WriteString(kSystemParam, "PolygonWidth", EditText(m_pWidth, kStoredTextLength));
    // The count is stored as typed, not clamped. When it is shown again, OnChangeCount bounds the
    // spin position and DrawPreview bounds the drawing.
    g_Profile.WriteInt(kSystemParam, "PolygonAmount", std::atoi(m_pCount->text().toStdString().c_str()));
    accept();
}

// ---- Table ----

CTableDlg::CTableDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_TABLE));
    setWindowTitle(QStringLiteral("Table"));

    m_pLineWidth = Edit(this, IDC_TABLE_LINE_WIDTH);
    m_pGap = Edit(this, IDC_TABLE_GAP);
    m_pColumns = Edit(this, IDC_SHAPE_WIDTHS);
    m_pRows = Edit(this, IDC_SHAPE_HEIGHTS);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Line Width:"), m_pLineWidth);
    form->addRow(QStringLiteral("OutLine Width:"), m_pGap);
    form->addRow(QStringLiteral("Columns Widths:"), m_pColumns);
    form->addRow(QStringLiteral("Rows Width:"), m_pRows);
    form->addRow(new QLabel(QStringLiteral("Use \",\" to sperate difference width;"), this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CTableDlg::OnOK);

    OnInitDialog();
}

int CTableDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CTableDlg::OnInitDialog()
{
    m_pLineWidth->setText(
        QString::fromStdString(g_Profile.GetString(kSystemParam, "OWIDTH", "2")).left(kStoredTextLength));
    m_pGap->setText(
        QString::fromStdString(g_Profile.GetString(kSystemParam, "IWIDTH", "2")).left(kStoredTextLength));
    // Unlike the two line widths, the column and row lists are not remembered and start at one
    // cell of 200 by 200 each time.
    m_pColumns->setText(QStringLiteral("200"));
    m_pRows->setText(QStringLiteral("200"));
}

void CTableDlg::OnOK()
{
    // The field labelled "Line Width" is the border around the whole table, and "OutLine Width"
    // below is the gap between cells. Up to 500 characters are parsed here, though the settings
    // keep only kStoredTextLength of them.
    const float border = static_cast<float>(ParseNumber(EditText(m_pLineWidth, 500)));
    // Written as a negation so that NaN, which from_chars accepts as "nan", is refused along with
    // 0 and negative numbers. Returning without accept() keeps the dialog open for another try.
    if (!(border > 0))
        return;
    g_Profile.WriteString(kSystemParam, "OWIDTH", EditText(m_pLineWidth, kStoredTextLength));
    const float gap = static_cast<float>(ParseNumber(EditText(m_pGap, 500)));
    if (!(gap > 0))
        return;
    g_Profile.WriteString(kSystemParam, "IWIDTH", EditText(m_pGap, kStoredTextLength));

    // A table needs a cell: without one the frame would rest on nothing.
    const std::vector<float> columns = ListNumbers(m_pColumns->text().toStdString());
    const std::vector<float> rows = ListNumbers(m_pRows->text().toStdString());
    if (columns.empty() || rows.empty())
        return;

    const float x0 = g_DragState.band.left;
    const float y0 = g_DragState.band.top;
    std::unique_ptr<CGlyphSeg> table;
    float x = x0;
    float y = y0 + border;
    // Cells start one border in from the corner, and x starts over for each row. Border 3, gap 1
    // and columns "100,50" give cells from 3 to 103 and from 104 to 154, leaving x at 155.
    for (float h : rows) {
        x = x0 + border;
        for (float c : columns) {
            Collect(table, MakeRectangleGlyph(x, y, x + c, y + h));
            x += c + gap;
        }
        y += h + gap;
    }
    // After the loops x and y stand one gap past the last cell, so the gap is taken off and the
    // border added. In the example the right edge is 155 - 1 + 3 = 157, which is 3 + 100 + 1 + 50
    // + 3. This needs at least one row and one column, as checked above.
    Collect(table, MakeRectangleGlyph(x0, y0, x - gap + border, y - gap + border));
    AddBuiltBlock(std::move(table));
    accept();
}

// ---- Frames around the selection ----

CAddOutRectDlg::CAddOutRectDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_ADD_OUTRECT));
    setWindowTitle(QStringLiteral("Add OutRect"));

    m_pHeight = Edit(this, IDC_OUTRECT_HEIGHT);
    m_pWidth = Edit(this, IDC_OUTRECT_WIDTH);
    m_pXSpace = Edit(this, IDC_OUTRECT_XSPACE);
    m_pYSpace = Edit(this, IDC_OUTRECT_YSPACE);
    m_pSingle = Control<QRadioButton>(this, IDC_OUTRECT_SINGLE);
    m_pSingle->setText(QStringLiteral("Single"));
    m_pDouble = Control<QRadioButton>(this, IDC_OUTRECT_DOUBLE);
    m_pDouble->setText(QStringLiteral("Double"));
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("LineHeight:"), m_pHeight);
    form->addRow(QStringLiteral("LineWidth:"), m_pWidth);
    form->addRow(QStringLiteral("XSpace:"), m_pXSpace);
    form->addRow(QStringLiteral("YSpace:"), m_pYSpace);
    auto* styles = new QHBoxLayout;
    styles->addWidget(m_pSingle);
    styles->addWidget(m_pDouble);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(styles);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CAddOutRectDlg::OnOK);

    OnInitDialog();
}

int CAddOutRectDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CAddOutRectDlg::OnInitDialog()
{
    // Any stored value other than 1 selects the double frame, as does a missing one.
    if (g_Profile.GetInt(kSystemParam, "LINESTYLER", 2) == 1)
        m_pSingle->setChecked(true);
    else
        m_pDouble->setChecked(true);
    const auto shown = [](const char* key) {
        return QString::fromStdString(g_Profile.GetString(kSystemParam, key, "5.0")).left(kStoredTextLength);
    };
    m_pHeight->setText(shown("LINEXWIDTH"));
    m_pWidth->setText(shown("LINEYWIDTH"));
    m_pXSpace->setText(shown("LINEXSPACE"));
    m_pYSpace->setText(shown("LINEYSPACE"));
}

void CAddOutRectDlg::OnOK()
{
    const int style = m_pSingle->isChecked() ? 1 : 2;
    g_Profile.WriteInt(kSystemParam, "LINESTYLER", style);
    // Parses the same shortened text it stores, so the frame drawn now matches what the settings
    // give next time.
    const auto stored = [](const QLineEdit* edit, const char* key) {
        const std::string text = EditText(edit, kStoredTextLength);
        g_Profile.WriteString(kSystemParam, key, text);
        return static_cast<float>(ParseNumber(text));
    };
    // The height edit supplies the vertical thickness hy but is kept under LINEXWIDTH, and the
    // width edit supplies hx under LINEYWIDTH. OnInitDialog uses the same pairing, so the keys
    // must be changed in both places or not at all.
    const float hy = stored(m_pHeight, "LINEXWIDTH");
    const float hx = stored(m_pWidth, "LINEYWIDTH");
    const float sx = stored(m_pXSpace, "LINEXSPACE");
    const float sy = stored(m_pYSpace, "LINEYSPACE");

    CQUORVINXView* view = GetActiveDesignView();
    CQUORVINXDoc* document = view ? view->GetDocument() : nullptr;
    if (document) {
        CUndoStack& undo = view->GetUndoStack();
        // One step spans the whole loop, so a single undo takes back the frames of all selected
        // blocks.
        undo.BeginUndoStep(false);
        // The frames added here are not framed again.
        const int count = document->GetSegArray().GetSize();
        for (int i = 0; i < count; ++i) {
            CSeg* seg = document->GetSegAt(i);
            if (!seg || !seg->m_selected)
                continue;
            // A copy, so widening it leaves the block's own box unchanged. With a box from 10 to
            // 110 and a spacing of 5, the inner frame runs from 5 to 115.
            CFloatRect r = seg->m_box;
            r.left -= sx;
            r.right += sx;
            r.top -= sy;
            r.bottom += sy;
            std::unique_ptr<CGlyphSeg> frame = MakeRectangleGlyph(r.left, r.top, r.right, r.bottom);
            // The second rectangle lies outside the first by the line thickness and joins the same
            // block. With hx 5 the example gets an outer frame from 0 to 120.
            if (style == 2)
                Collect(frame, MakeRectangleGlyph(r.left - hx, r.top - hy, r.right + hx, r.bottom + hy));
            CGlyphSeg* added = frame.release();
            if (view->IsUndoRecording())
                undo.AppendUndoItem(new CUndoAddSeg(added));
            document->AddSeg(added);
        }
        undo.EndUndoStep();
    }
    accept();
}

// ---- Concentric rectangles ----

CRectangleDlg::CRectangleDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_RECTANGLE));
    setWindowTitle(QStringLiteral("Rectangle"));

    m_pWidths = Edit(this, IDC_SHAPE_WIDTHS);
    m_pHeights = Edit(this, IDC_SHAPE_HEIGHTS);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Widths:"), m_pWidths);
    form->addRow(QStringLiteral("Height:"), m_pHeights);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CRectangleDlg::OnOK);

    OnInitDialog();
}

int CRectangleDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CRectangleDlg::OnInitDialog()
{
    m_pWidths->setText(QStringLiteral("100"));
    m_pHeights->setText(QStringLiteral("100"));
}

void CRectangleDlg::OnOK()
{
    const float cx = g_DragState.band.left;
    const float cy = g_DragState.band.top;
    const std::string widths = EditText(m_pWidths, 300);
    const std::string heights = EditText(m_pHeights, 300);
    std::unique_ptr<CGlyphSeg> block;
    // The widths decide how many rectangles there are, and surplus heights are ignored. All share
    // the centre cx, cy. Widths "100,60" with height "50" give 100 by 50 and a square of 60.
    const int count = CountFields(widths, ',');
    for (int i = 0; i < count; ++i) {
        std::string field;
        // An empty field makes no rectangle, as an empty radius makes no circle.
        if (!GetField(widths, i, field, ',') || field.empty())
            continue;
        const float a = static_cast<float>(ParseNumber(field)) / 2;
        float b = 0;
        // A missing height field leaves b at 0, the same as a typed 0 or a text without a number,
        // and the width is then used for both sides.
        if (GetField(heights, i, field, ','))
            b = static_cast<float>(ParseNumber(field)) / 2;
        if (b == 0)
            b = a;
        Collect(block, MakeRectangleGlyphFromCorners(cx - a, cy - b, cx + a, cy + b));
    }
    AddBuiltBlock(std::move(block));
    accept();
}

// ---- Ellipses, arcs, pies and chords ----

CCircleDlg::CCircleDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_CIRCLE));
    setWindowTitle(QStringLiteral("Circle"));

    auto* modes = new QGroupBox(this);
    auto* modeRow = new QHBoxLayout(modes);
    const char* names[] = { "Circle", "Arc", "PIE", "Chord" };
    for (int i = 0; i < 4; ++i) {
        // The button ids must be consecutive in the order of names, because OnOK rebuilds the id
        // from the index and MakeArcShapes compares it with the pie and chord ids.
        m_pModes[i] = Control<QRadioButton>(modes, IDC_CIRCLE_MODE_CIRCLE + i);
        m_pModes[i]->setText(QString::fromLatin1(names[i]));
        modeRow->addWidget(m_pModes[i]);
        connect(m_pModes[i], &QRadioButton::clicked, this, &CCircleDlg::OnModeClicked);
    }
    m_pXRadius = Edit(this, IDC_CIRCLE_XRADIUS);
    m_pYRadius = Edit(this, IDC_CIRCLE_YRADIUS);
    m_pStart = Edit(this, IDC_CIRCLE_START);
    m_pEnd = Edit(this, IDC_CIRCLE_END);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("XRadius:"), m_pXRadius);
    form->addRow(QStringLiteral("YRadius:"), m_pYRadius);
    form->addRow(QStringLiteral("StartAngle:"), m_pStart);
    form->addRow(QStringLiteral("EndAngle:"), m_pEnd);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(modes);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CCircleDlg::OnOK);

    OnInitDialog();
}

int CCircleDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CCircleDlg::OnInitDialog()
{
    m_pModes[0]->setChecked(true);
    m_pXRadius->setText(QStringLiteral("200"));
    // A y radius of 0 means the same as the x radius, so the default is a true circle.
    m_pYRadius->setText(QStringLiteral("0"));
    m_pStart->setText(QStringLiteral("-40"));
    m_pEnd->setText(QStringLiteral("220"));
    // Called by hand because setChecked does not emit clicked; without it the angle edits would
    // stay enabled in circle mode.
    OnModeClicked();
}

void CCircleDlg::OnModeClicked()
{
    const bool angles = !m_pModes[0]->isChecked();
    m_pStart->setEnabled(angles);
    m_pEnd->setEnabled(angles);
}

void CCircleDlg::OnOK()
{
    const float cx = g_DragState.band.left;
    const float cy = g_DragState.band.top;
    // The edits hold degrees and the arc builder gets radians: the defaults -40 and 220 become
    // about -0.698 and 3.840.
    const auto start = static_cast<float>(ParseNumber(EditText(m_pStart, 150)) * kDegreesToRadians);
    const auto end = static_cast<float>(ParseNumber(EditText(m_pEnd, 150)) * kDegreesToRadians);
    const std::string xList = EditText(m_pXRadius, 150);
    const std::string yList = EditText(m_pYRadius, 150);
    std::unique_ptr<CGlyphSeg> block;
    if (m_pModes[0]->isChecked()) {
        block = MakeConcentricCircles(cx, cy, xList, yList);
    } else {
        // Starts at 1 because the full circle was handled above. The modes exclude each other, so
        // at most one round builds the block, and reset takes ownership of the raw pointer
        // returned.
        for (int i = 1; i < 4; ++i)
            if (m_pModes[i]->isChecked())
                block.reset(MakeArcShapes(cx, cy, xList, yList, start, end, IDC_CIRCLE_MODE_CIRCLE + i));
    }
    AddBuiltBlock(std::move(block));
    accept();
}

// Builds one arc per filled x radius and merges them into one block. The caller owns the result,
// which is null when no field produced an arc. A mode other than pie or chord leaves each arc as
// MakeArcGlyph made it.
CGlyphSeg* MakeArcShapes(
    float cx, float cy, const std::string& xList, const std::string& yList, float start, float end, int mode)
{
    std::unique_ptr<CGlyphSeg> block;
    const int count = CountFields(xList, ',');
    for (int i = 0; i < count; ++i) {
        std::string field;
        if (!GetField(xList, i, field, ',') || field.empty())
            continue;
        // Must be read before the y lookup, which reuses the same string.
        const float rx = static_cast<float>(ParseNumber(field));
        float ry = 0;
        if (GetField(yList, i, field, ','))
            ry = static_cast<float>(ParseNumber(field));
        if (ry == 0)
            ry = rx;
        std::unique_ptr<CGlyphSeg> arc = MakeArcGlyph(cx - rx, cy - ry, cx + rx, cy + ry, start, end);
        if (!arc)
            continue;
        if (mode == IDC_CIRCLE_MODE_PIE || mode == IDC_CIRCLE_MODE_CHORD) {
            // The order matters: the end marks go first and the subpath is reopened, so that what
            // follows continues the arc and does not start a new outline. A pie then runs through
            // the centre before closing, which gives two straight edges; a chord closes directly
            // from the arc's end to its start. AddEnd puts back the end mark dropped at the
            // beginning.
            arc->DropTrailingEnds();
            arc->ReopenSubpath();
            if (mode == IDC_CIRCLE_MODE_PIE)
                arc->AddPoint(cx, cy, OF_ONCURVE);
            arc->CloseSubpath();
            arc->AddEnd();
        }
        Collect(block, std::move(arc));
    }
    return block.release();
}
