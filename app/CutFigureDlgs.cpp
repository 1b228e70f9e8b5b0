/*
 * Runs two dialogs that cut the selection with generated lines, wedges or rings. Each takes the
 * selection's box when it opens, fills its controls from the profile, and on OK checks the count,
 * saves the settings and hands the view a callback that builds the figure for a given pass. The
 * parallel dialog derives a start corner from box and angle, the round one a centre and two angles
 * from box and origin. With the mouse origin the round dialog builds no figure and selects a tool
 * in the view instead.
 */
#include "app/CutFigureDlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/QUORVINXApp.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/IniDocument.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "resources/DialogIds.h"

using namespace dlg;

namespace {

constexpr const char* kParallel = "ParallelCut";
constexpr const char* kRadiation = "RadiationCut";
constexpr const char* kCircle = "CircleCut";
// The settings keep texts of at most this many characters.
constexpr size_t kLongestText = 200;

// The length is counted in UTF-8 bytes, since toStdString encodes the text before the cut.
std::string Text(const QLineEdit* edit)
{
    std::string text = edit->text().toStdString();
    if (text.size() > kLongestText)
        text.resize(kLongestText);
    return text;
}

QLabel* Static(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    return label;
}

QCheckBox* Check(QWidget* parent, int id, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::number(id));
    return box;
}

// The count edit with its up-down control: the upper arrow counts up.
QHBoxLayout* CountRow(QWidget* parent, QLineEdit* edit)
{
    auto* spin = new QWidget(parent);
    spin->setObjectName(QString::number(IDC_CUT_COPIES_SPIN));
    auto* up = new QToolButton(spin);
    up->setObjectName(QStringLiteral("up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(spin);
    down->setObjectName(QStringLiteral("down"));
    down->setArrowType(Qt::DownArrow);
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(up);
    arrows->addWidget(down);
    // Starts from the number in the edit at that moment, so typed values are counted on from. No
    // limit is applied here; the OK handlers refuse a count below 2 when Bisectrix is checked.
    auto step = [edit](int delta) {
        edit->setText(QString::number(ParseProfileInt(edit->text().toStdString()) + delta));
    };
    // The edit is the context object, so Qt drops the connection when the edit is destroyed and
    // the captured pointer is not used afterwards.
    QObject::connect(up, &QToolButton::clicked, edit, [step] { step(1); });
    QObject::connect(down, &QToolButton::clicked, edit, [step] { step(-1); });
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(spin);
    return row;
}

QGroupBox* Hints(QWidget* parent, const char* title)
{
    // Returns a group whose layout is a QVBoxLayout. The parallel dialog casts to that type to
    // insert its size rows, so the layout class here must not change on its own.
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    auto* lines = new QVBoxLayout(group);
    for (const char* hint : { "5,12,+6 = 5,12,18,24,30,......", "5,,12,-6 = 5,5,12,6,0,6,12,....",
             "5,11,-6 = 5,11,5,1,7,13,....." })
        lines->addWidget(new QLabel(QString::fromUtf8(hint), group));
    return group;
}

// The selection's box, normalised; false when nothing is selected.
bool SelectionBox(CQUORVINXView* view, CFloatRect& box)
{
    // On every false return the caller's box is left as it was.
    if (!view)
        return false;
    CFloatRect b;
    view->m_segTracker.GetSelectionBox(&b);
    if (view->m_segTracker.m_selectedCount < 1)
        return false;
    // Swaps reversed edges, so left 50 and right 10 come out as 10 and 50, and callers can rely on
    // left <= right and top <= bottom.
    box = CFloatRect(std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
        std::max(b.top, b.bottom));
    return true;
}

// These labels are more than display: ComputeBand reads the width and height back from their text,
// so it works with the two decimals written here.
void ShowSize(QLabel* width, QLabel* height, const CFloatRect& box)
{
    width->setText(QString::asprintf("%.2f", std::fabs(box.right - box.left)));
    height->setText(QString::asprintf("%.2f", std::fabs(box.bottom - box.top)));
}

} // namespace

// ---- Parallel line cut ----

CParallelCutDlg::CParallelCutDlg(CQUORVINXView* view, QWidget* parent)
    : QDialog(parent)
    , m_pView(view)
{
    // Creates the controls first, then the layout, then the connections. OnInitDialog comes last
    // because it uses nearly all of them, including m_pOk.
    setObjectName(QString::number(IDD_PARALLEL_CUT));
    setWindowTitle(QStringLiteral("Parallel Line Cut"));
    m_pBisectrix = Check(this, IDC_CUT_BISECTRIX, "Bisectrix");
    m_pCopies = Edit(this, IDC_CUT_COPIES);
    m_pAngle = Edit(this, IDC_CUT_ANGLE);
    m_pWidths = Edit(this, IDC_CUT_WIDTHS);
    m_pNoCut = Check(this, IDC_CUT_NO_CUT, "No Cut");
    auto* origin = new QGroupBox(QStringLiteral("Start Origin"), this);
    // Both buttons have the group box as parent, which makes them exclude each other.
    m_pLeftTop = new QRadioButton(QStringLiteral("left(top)"), origin);
    m_pLeftTop->setObjectName(QString::number(IDC_CUT_LEFT_TOP));
    m_pRightBottom = new QRadioButton(QStringLiteral("Right(bottom)"), origin);
    m_pRightBottom->setObjectName(QString::number(IDC_CUT_RIGHT_BOTTOM));
    auto* origins = new QHBoxLayout(origin);
    origins->addWidget(m_pLeftTop);
    origins->addWidget(m_pRightBottom);
    m_pWidth = Static(this, IDC_CUT_BOX_WIDTH);
    m_pHeight = Static(this, IDC_CUT_BOX_HEIGHT);
    m_pTotal = Static(this, IDC_CUT_TOTAL_LENGTH);

    auto* form = new QFormLayout;
    form->addRow(m_pBisectrix);
    form->addRow(QStringLiteral("Copies:"), CountRow(this, m_pCopies));
    form->addRow(QStringLiteral("Angle:"), m_pAngle);
    form->addRow(QStringLiteral("Width:"), m_pWidths);
    auto* size = Hints(this, "Width:");
    auto* sizeForm = new QFormLayout;
    sizeForm->addRow(QStringLiteral("Width:"), m_pWidth);
    sizeForm->addRow(QStringLiteral("Height:"), m_pHeight);
    // Puts the measured width and height above the hint lines. The cast holds because Hints gives
    // its group a QVBoxLayout.
    static_cast<QVBoxLayout*>(size->layout())->insertLayout(0, sizeForm);
    form->addRow(QStringLiteral("TotalLength:"), m_pTotal);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);
    m_pOk = ok;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pNoCut);
    layout->addWidget(origin);
    layout->addWidget(size);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CParallelCutDlg::OnOK);
    connect(m_pBisectrix, &QCheckBox::clicked, this, &CParallelCutDlg::OnBisectrix);
    connect(m_pAngle, &QLineEdit::textChanged, this, &CParallelCutDlg::OnUpdateAngle);
    OnInitDialog();
}

int CParallelCutDlg::DoModal()
{
    return RunModalDialog(*this);
}

// Loads the settings, then computes the band and the enabled state once everything they read is in
// place.
void CParallelCutDlg::OnInitDialog()
{
    if (g_MakerMode) {
        m_pNoCut->setChecked(g_Profile.GetInt(kParallel, "NoCut", 0) != 0);
    } else {
        // Outside maker mode the box is unchecked as well as hidden, because OnOK reads its state
        // whether it is visible or not and also saves it.
        m_pNoCut->setChecked(false);
        m_pNoCut->hide();
    }
    // Without a selection there is nothing to cut, so OK is disabled and the size labels stay
    // unfilled.
    if (!SelectionBox(m_pView, m_box))
        m_pOk->setEnabled(false);
    else
        ShowSize(m_pWidth, m_pHeight, m_box);
    // Setting the angle would otherwise run ComputeBand through textChanged before the start
    // origin is restored.
    m_pAngle->blockSignals(true);
    m_pAngle->setText(QString::fromStdString(g_Profile.GetString(kParallel, "CutAngle", "0")));
    m_pAngle->blockSignals(false);
    m_pWidths->setText(QString::fromStdString(g_Profile.GetString(kParallel, "CutLineWidth", "2")));
    m_pCopies->setText(QString::number(g_Profile.GetInt(kParallel, "CutLines", 5)));
    m_pBisectrix->setChecked(g_Profile.GetInt(kParallel, "BisectrixCut", 1) != 0);
    (g_Profile.GetInt(kParallel, "Origin", 0) == 1 ? m_pRightBottom : m_pLeftTop)->setChecked(true);
    ComputeBand();
    // setChecked does not emit clicked, so the enabled states have to be set by a direct call.
    OnBisectrix();
    m_pAngle->setFocus();
}

// Keeps exactly one of the two inputs open: the count for equal parts, or the list of widths.
// BuildLines makes its choice by the same check box.
void CParallelCutDlg::OnBisectrix()
{
    m_pCopies->setEnabled(m_pBisectrix->isChecked());
    m_pWidths->setEnabled(!m_pBisectrix->isChecked());
}

void CParallelCutDlg::OnUpdateAngle()
{
    ComputeBand();
}

// Finds the corner where cutting starts and the extent of the box measured across the cut
// direction. The lines run at the given angle, and the extent is the box's diagonal projected on
// the normal to them. Taking g as the diagonal's direction, a box 30 by 40 has a diagonal of 50
// and gives 40 at angle 0 and 30 at angle 90.
void CParallelCutDlg::ComputeBand()
{
    const double w0 = ParseSettingNumber(m_pWidth->text().toStdString());
    const double h0 = ParseSettingNumber(m_pHeight->text().toStdString());
    double angle = ParseSettingNumber(m_pAngle->text().toStdString());
    // A line looks the same after half a turn, so the angle is brought into 0 up to but not
    // including 180: 270 becomes 90 and -30 becomes 150.
    while (angle >= 180)
        angle -= 180;
    while (angle < 0)
        angle += 180;
    const double a = angle * 3.14159265 / 180;
    // Picks which of the two diagonals to use. Up to 90 it joins the left top and right bottom
    // corners, above 90 the left bottom and right top.
    const bool steep = angle <= 90;
    double x1, y1, x2, y2;
    if (!m_pRightBottom->isChecked()) {
        x1 = 0, y1 = steep ? 0 : h0, x2 = w0, y2 = steep ? h0 : 0;
    } else {
        // The same diagonal walked from its right end. The start corner changes but the total does
        // not, since only the sign of the sine flips and fabs removes it.
        x1 = w0, y1 = steep ? h0 : 0, x2 = 0, y2 = steep ? 0 : h0;
    }
    // Relative to the box's left top corner; BuildLines adds the box position to get page
    // coordinates.
    m_startX = static_cast<float>(x1);
    m_startY = static_cast<float>(y1);
    const double g = GetAngle(
        static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
    const double total = std::fabs(std::sin(g - a)) * std::hypot(x2 - x1, y2 - y1);
    m_pTotal->setText(QString::asprintf("%.4f", total));
}

// Called back by the view with a pass number. Pass 0 asks for the figure without flags, any other
// pass sets CUT_FIGURE_GAPS. The caller receives ownership of the result. The start corner must be
// current, so ComputeBand has to run before.
std::unique_ptr<CGlyphSeg> CParallelCutDlg::BuildLines(int pass)
{
    const double angle = ParseSettingNumber(m_pAngle->text().toStdString());
    const float ox = m_box.left + m_startX, oy = m_box.top + m_startY;
    const int flags = pass ? CUT_FIGURE_GAPS : 0;
    if (m_pBisectrix->isChecked())
        return MakeParallelCutLines(
            m_box, angle, ParseProfileInt(m_pCopies->text().toStdString()), ox, oy, flags);
    return MakeParallelCutLinesFromList(m_box, angle, ox, oy, Text(m_pWidths), flags);
}

// Checks first and writes afterwards, so a refused count leaves both the profile and the drawing
// as they were and the dialog open.
void CParallelCutDlg::OnOK()
{
    // Repeats the button's condition because this method can also be called without a click.
    if (!m_pView || !m_pOk->isEnabled())
        return;
    const int n = ParseProfileInt(m_pCopies->text().toStdString());
    // One part needs no cut, so 2 is the smallest count. With a width list the count is not used
    // for cutting and is saved unchecked.
    if (m_pBisectrix->isChecked() && n <= 1) {
        ShowMessageBox("QUORVINX", "Part < 2");
        m_pCopies->setFocus();
        return;
    }
    g_Profile.WriteString(kParallel, "CutAngle", Text(m_pAngle));
    g_Profile.WriteString(kParallel, "CutLineWidth", Text(m_pWidths));
    g_Profile.WriteInt(kParallel, "CutLines", n);
    g_Profile.WriteInt(kParallel, "BisectrixCut", m_pBisectrix->isChecked() ? 1 : 0);
    g_Profile.WriteInt(kParallel, "Origin", m_pRightBottom->isChecked() ? 1 : 0);
    g_Profile.WriteInt(kParallel, "NoCut", m_pNoCut->isChecked() ? 1 : 0);
    // The origin buttons do not trigger ComputeBand, so a changed start corner is taken up here,
    // just before BuildLines needs it.
    ComputeBand();
    m_pView->CutWithFigures([this](int pass) { return BuildLines(pass); }, m_pNoCut->isChecked());
    accept();
}

// ---- Radiation and circle cuts ----

CRoundCutDlg::CRoundCutDlg(CQUORVINXView* view, bool radiation, QWidget* parent)
    : QDialog(parent)
    , m_pView(view)
    , m_radiation(radiation)
{
    // One class serves both cuts, and m_radiation picks the ids, captions and profile section. The
    // angle edits, Throw Back and Keep are created for the radiation form alone, so code touching
    // them must test m_radiation or the pointer first. m_pList exists in both and holds wedge
    // angles or ring gaps.
    setObjectName(QString::number(radiation ? IDD_RADIATION_CUT : IDD_CIRCLE_CUT));
    setWindowTitle(radiation ? QStringLiteral("Radiation Cut") : QStringLiteral("CIRCLECUT"));
    m_pBisectrix = Check(this, IDC_CUT_BISECTRIX, "Bisectrix");
    m_pParts = Edit(this, IDC_CUT_PARTS);
    m_pOrigin = new QComboBox(this);
    m_pOrigin->setObjectName(QString::number(IDC_CUT_ORIGIN));
    for (const char* item : { "topleft", "topcenter", "topright", "leftcenter", "center", "rightcenter",
             "leftbottom", "bottomcenter", "rightbottom" })
        m_pOrigin->addItem(QString::fromLatin1(item));
    // Lands at index 9. ShowAngles and OnOK test for that number and OnInitDialog clamps to it, so
    // adding or moving items means changing all three.
    m_pOrigin->addItem(radiation ? QStringLiteral("mouse") : QStringLiteral("Mouse"));
    m_pNoCut = Check(this, IDC_CUT_NO_CUT, radiation ? "Nocut" : "NoCut");
    m_pWidth = Static(this, IDC_CUT_BOX_WIDTH);
    m_pHeight = Static(this, IDC_CUT_BOX_HEIGHT);

    auto* form = new QFormLayout;
    form->addRow(m_pBisectrix);
    form->addRow(radiation ? QStringLiteral("Copies:") : QStringLiteral("Copys:"), CountRow(this, m_pParts));
    form->addRow(radiation ? QStringLiteral("Coord :") : QStringLiteral("Origin:"), m_pOrigin);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (radiation) {
        auto* lines = new QGroupBox(QStringLiteral("CutLines"), this);
        m_pStart = Edit(lines, IDC_CUT_START_ANGLE);
        m_pEnd = Edit(lines, IDC_CUT_END_ANGLE);
        m_pList = Edit(lines, IDC_CUT_WEDGE_ANGLES);
        m_pThrowBack = Check(lines, IDC_CUT_THROW_BACK, "Throw Back");
        auto* linesForm = new QFormLayout(lines);
        linesForm->addRow(QStringLiteral("StartAngle:"), m_pStart);
        linesForm->addRow(QStringLiteral("EndAngle:"), m_pEnd);
        linesForm->addRow(QStringLiteral("CutAngle:"), m_pList);
        linesForm->addRow(m_pThrowBack);
        layout->addWidget(lines);
        m_pKeep = Check(this, IDC_CUT_KEEP, "Keep");
        // Stays hidden, but its state is still loaded from and saved to KeepBorder, so the stored
        // setting survives a run of the dialog.
        m_pKeep->hide();
        connect(m_pThrowBack, &QCheckBox::clicked, this, &CRoundCutDlg::ShowAngles);
        connect(m_pKeep, &QCheckBox::clicked, this, &CRoundCutDlg::OnBisectrix);
    } else {
        m_pList = Edit(this, IDC_CUT_GAPS);
        form->addRow(QStringLiteral("Gaps:"), m_pList);
    }
    layout->addWidget(m_pNoCut);
    auto* size
        = new QGroupBox(radiation ? QStringLiteral("Origin Size") : QStringLiteral("OriginSize"), this);
    auto* sizeForm = new QFormLayout(size);
    sizeForm->addRow(QStringLiteral("Width:"), m_pWidth);
    sizeForm->addRow(QStringLiteral("Height:"), m_pHeight);
    layout->addWidget(size);
    layout->addWidget(Hints(this, radiation ? "CutAngle:" : "Width and Gaps Note:"));
    QPushButton* ok = nullptr;
    layout->addLayout(OkCancel(this, &ok, radiation ? QStringLiteral("CANCLE") : QStringLiteral("CANCEL")));
    m_pOk = ok;

    connect(ok, &QPushButton::clicked, this, &CRoundCutDlg::OnOK);
    connect(m_pBisectrix, &QCheckBox::clicked, this, &CRoundCutDlg::OnBisectrix);
    connect(m_pOrigin, &QComboBox::currentIndexChanged, this, &CRoundCutDlg::OnSelchangeOrigin);
    OnInitDialog();
}

int CRoundCutDlg::DoModal()
{
    return RunModalDialog(*this);
}

// Restores the section belonging to the chosen kind of cut. The order matters at the end: the
// origin and Throw Back must be set before OnSelchangeOrigin uses them.
void CRoundCutDlg::OnInitDialog()
{
    const char* section = m_radiation ? kRadiation : kCircle;
    if (!SelectionBox(m_pView, m_box))
        m_pOk->setEnabled(false);
    else
        ShowSize(m_pWidth, m_pHeight, m_box);
    if (m_radiation) {
        m_pStart->setText(QString::fromStdString(g_Profile.GetString(section, "StartAngle", "0")));
        m_pEnd->setText(QString::fromStdString(g_Profile.GetString(section, "EndAngle", "0")));
        m_pList->setText(QString::fromStdString(g_Profile.GetString(section, "CutAngle", "2")));
        m_pThrowBack->setChecked(g_Profile.GetInt(section, "ThrowBack", 1) != 0);
        m_pKeep->setChecked(g_Profile.GetInt(section, "KeepBorder", 1) != 0);
    } else {
        m_pList->setText(QString::fromStdString(g_Profile.GetString(section, "CutDistance", "2")));
    }
    m_pParts->setText(QString::number(g_Profile.GetInt(section, "CutParts", 5)));
    m_pBisectrix->setChecked(g_Profile.GetInt(section, "BisectrixCut", 1) != 0);
    m_pOrigin->blockSignals(true);
    // A stored index outside the list is pulled to its nearest end, so 12 becomes 9 and -1 becomes
    // 0. Signals are blocked so the handler runs once, at the end.
    m_pOrigin->setCurrentIndex(std::clamp(g_Profile.GetInt(section, "Origin", 0), 0, 9));
    m_pOrigin->blockSignals(false);
    if (g_MakerMode) {
        m_pNoCut->setChecked(g_Profile.GetInt(section, "NoCut", 0) != 0);
    } else {
        m_pNoCut->setChecked(false);
        m_pNoCut->hide();
    }
    OnBisectrix();
    if (m_pStart)
        m_pStart->setFocus();
    // Derives centre and angles from box and origin; for a radiation cut this also replaces the
    // start and end texts loaded above.
    OnSelchangeOrigin();
}

// Equal parts use the count, otherwise the list applies, and just one of them can be edited at a
// time.
void CRoundCutDlg::OnBisectrix()
{
    m_pParts->setEnabled(m_pBisectrix->isChecked());
    m_pList->setEnabled(!m_pBisectrix->isChecked());
}

void CRoundCutDlg::OnSelchangeOrigin()
{
    // CutFigureCentre supplies the centre and the angle range for the list index, so the order of
    // the items must agree with it. When it reports failure both angles become -1.
    if (!CutFigureCentre(m_box, m_pOrigin->currentIndex(), m_cx, m_cy, m_start, m_end))
        m_start = m_end = -1;
    ShowAngles();
}

// Writes the angle range in the order Throw Back asks for: with 0 and 90, checked shows 0.0 and
// 90.0, unchecked shows 90.0 and 0.0. Only the texts are swapped; m_start and m_end keep their
// order.
void CRoundCutDlg::ShowAngles()
{
    if (!m_radiation)
        return;
    // With the mouse origin there is no centre yet to measure angles from, so both fields show -1.
    if (m_pOrigin->currentIndex() == 9) {
        m_pStart->setText(QStringLiteral("-1"));
        m_pEnd->setText(QStringLiteral("-1"));
        return;
    }
    const bool forward = m_pThrowBack->isChecked();
    m_pStart->setText(QString::asprintf("%.1f", forward ? m_start : m_end));
    m_pEnd->setText(QString::asprintf("%.1f", forward ? m_end : m_start));
}

// Builds the figure for one pass from the current controls and gives it to the caller. The range
// comes from m_start and m_end, not from the two edits, and the direction travels separately in
// CUT_FIGURE_FROM_START.
std::unique_ptr<CGlyphSeg> CRoundCutDlg::BuildFigure(int pass)
{
    int flags = pass ? CUT_FIGURE_GAPS : 0;
    const int n = ParseProfileInt(m_pParts->text().toStdString());
    if (m_radiation) {
        if (m_pThrowBack->isChecked())
            flags |= CUT_FIGURE_FROM_START;
        if (m_pBisectrix->isChecked())
            return MakeRadiationWedges(m_box, m_cx, m_cy, m_start, m_end, n, flags);
        return MakeRadiationWedgesFromList(m_box, m_cx, m_cy, m_start, m_end, Text(m_pList), flags);
    }
    if (m_pBisectrix->isChecked())
        return MakeCircleCutRings(m_box, m_cx, m_cy, n, flags);
    return MakeCircleCutRingsFromList(m_box, m_cx, m_cy, Text(m_pList), flags);
}

// Refuses a bad count before saving, then either cuts at once or, for the mouse origin, prepares a
// tool. The settings are written ahead of that split, so they are in the profile before the tool
// is selected.
void CRoundCutDlg::OnOK()
{
    if (!m_pView || !m_pOk->isEnabled())
        return;
    const int n = ParseProfileInt(m_pParts->text().toStdString());
    if (m_pBisectrix->isChecked() && n < 2) {
        ShowMessageBox("QUORVINX", m_radiation ? " The part < 2" : "等分数不能小于2");
        m_pParts->setFocus();
        return;
    }
    const char* section = m_radiation ? kRadiation : kCircle;
    if (m_radiation) {
        g_Profile.WriteString(section, "StartAngle", Text(m_pStart));
        g_Profile.WriteString(section, "EndAngle", Text(m_pEnd));
        g_Profile.WriteString(section, "CutAngle", Text(m_pList));
        g_Profile.WriteInt(section, "ThrowBack", m_pThrowBack->isChecked() ? 1 : 0);
        g_Profile.WriteInt(section, "KeepBorder", m_pKeep->isChecked() ? 1 : 0);
    } else {
        g_Profile.WriteString(section, "CutDistance", Text(m_pList));
        g_Profile.WriteInt(section, "ThrowBack", 0);
    }
    // The key the figure tools read, in one spelling.
    g_Profile.WriteInt(section, "CutParts", n);
    g_Profile.WriteInt(section, "BisectrixCut", m_pBisectrix->isChecked() ? 1 : 0);
    g_Profile.WriteInt(section, "Origin", m_pOrigin->currentIndex());
    g_Profile.WriteInt(section, "NoCut", m_pNoCut->isChecked() ? 1 : 0);
    if (m_pOrigin->currentIndex() == 9) {
        // The centre comes from the next click of the matching figure tool.
        const int tool = m_radiation ? ID_TOOL_RADIATION_CUT : ID_TOOL_CIRCLE_CUT;
        m_pView->GetUndoStack().BeginUndoStep();
        // The view holds this as a raw owning pointer. It is cleared right after the delete so
        // that SetTool does not meet a dangling one; deleting null is harmless.
        delete m_pView->m_pendingSeg;
        m_pView->m_pendingSeg = nullptr;
        m_pView->SetTool(tool);
        m_pView->GetUndoStack().EndUndoStep();
        accept();
        // Returns without calling CutWithFigures, since the figure cannot be built until the
        // centre is known.
        return;
    }
    m_pView->CutWithFigures([this](int pass) { return BuildFigure(pass); }, m_pNoCut->isChecked());
    accept();
}
