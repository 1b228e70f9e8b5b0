/*
 * Moves the selection on the page by two routes that both end in MoveAsOneStep. The page-align
 * route works out one offset from the selection's box and the page size and applies it at once.
 * The dialog route reads box and page size in OnInitDialog, lets the placement buttons and the
 * origin list rewrite the X and Y fields, and turns those fields into an offset in OnOK. The
 * fields give the position of one reference point and m_origin records which point that is, so the
 * two must change together.
 */
#include "app/CoordinateDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/TransformByValueDlgs.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/InputState.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "resources/DialogIds.h"

using namespace dlg;

namespace {

constexpr const char* kSection = "Coordinate";


// How far the reference point of an origin lies right of the box's left edge and below its top.
float OffsetX(int origin, float w)
{
    // For a box 40 wide the centre gives 20 and both right-hand origins give 40. The left-hand
    // origins share the default with unknown indexes and give 0.
    switch (origin) {
    case kOriginCenter: return w / 2;
    case kOriginRightTop:
    case kOriginRightBottom: return w;
    default: return 0;
    }
}

float OffsetY(int origin, float h)
{
    switch (origin) {
    case kOriginCenter: return h / 2;
    case kOriginLeftBottom:
    case kOriginRightBottom: return h;
    default: return 0;
    }
}

// Moves the selection by dx, dy as one undo step and repaints the view.
void MoveAsOneStep(CQUORVINXView& view, float dx, float dy)
{
    // The handles go before the move and come back only after Recalc has run on the moved
    // selection. Keep this order when adding steps.
    view.m_segTracker.HideHandles(nullptr);
    CUndoStack& undo = view.GetUndoStack();
    undo.BeginUndoStep(false);
    view.m_segTracker.MoveSelection(dx, dy);
    undo.EndUndoStep();
    // With nothing selected nothing has moved, so the document is not marked as modified.
    if (view.m_segTracker.m_selectedCount > 0 && view.GetDocument())
        view.GetDocument()->SetModifiedFlag();
    view.m_segTracker.Recalc(nullptr);
    view.m_segTracker.ShowHandles(nullptr);
    view.Invalidate(false);
}

} // namespace

// A box from (10, 20) to (50, 80) gives (30, 50) for the centre and (50, 80) for the right bottom.
FloatPoint ReferencePoint(const CFloatRect& box, int origin)
{
    return { box.left + OffsetX(origin, box.right - box.left),
        box.top + OffsetY(origin, box.bottom - box.top) };
}

void AlignSelectionToPage(CQUORVINXView& view, int commandId)
{
    CQUORVINXDoc* document = view.GetDocument();
    if (!document)
        return;
    CFloatRect b;
    // Recalc fills b with the selection's box, and the offsets below are the wanted position minus
    // the position in b.
    view.m_segTracker.Recalc(&b);
    const float pw = document->GetPageInfo().m_width;
    const float ph = document->GetPageInfo().m_height;
    const bool shift = IsKeyDown(StateKey::Shift);
    // Page centre minus box centre: on a page 200 wide, a box from 10 to 50 has its centre at 30
    // and must move by 70.
    const float centerX = pw / 2 - (b.left + b.right) / 2;
    const float centerY = ph / 2 - (b.top + b.bottom) / 2;
    float dx = 0;
    float dy = 0;
    switch (commandId) {
    case ID_PAGE_LEFT:
        dx = -b.left;
        if (shift)
            dy = -b.top;
        break;
    case ID_PAGE_RIGHT:
        // Puts the right edge on the page's right edge: with a page 200 wide and the edge at 50
        // the move is 150.
        dx = pw - b.right;
        if (shift)
            dy = -b.top;
        break;
    case ID_PAGE_TOP:
        // With Shift the top command reaches the bottom-left corner, so that each of the four
        // edge commands has a corner of its own.
        if (shift) {
            dx = -b.left;
            dy = ph - b.bottom;
        } else {
            dy = -b.top;
        }
        break;
    case ID_PAGE_BOTTOM:
        dy = ph - b.bottom;
        if (shift)
            dx = pw - b.right;
        break;
    case ID_PAGE_HORZ_CENTER: dx = centerX; break;
    case ID_PAGE_VERT_CENTER: dy = centerY; break;
    case ID_PAGE_CENTER:
        dx = centerX;
        dy = centerY;
        break;
    // Leaves before MoveAsOneStep, so an unrelated command opens no undo step and causes no
    // repaint.
    default: return;
    }
    MoveAsOneStep(view, dx, dy);
}

// Builds the controls, arranges them and connects them, with OnInitDialog placed between the
// connections on purpose: the margin edits must already be connected when it runs, the origin list
// must not be.
CCoordinateDlg::CCoordinateDlg(CQUORVINXView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_COORDINATE));
    setWindowTitle(QStringLiteral("Coordinate Setting"));

    m_pSpaceLR = Control<QLineEdit>(this, IDC_COORD_SPACE_LR);
    m_pSpaceTB = Control<QLineEdit>(this, IDC_COORD_SPACE_TB);
    auto* left = Control<QRadioButton>(this, IDC_COORD_LEFT, "left");
    auto* horzCenter = Control<QRadioButton>(this, IDC_COORD_HORZ_CENTER, "center");
    auto* right = Control<QRadioButton>(this, IDC_COORD_RIGHT, "right");
    auto* top = Control<QRadioButton>(this, IDC_COORD_TOP, "top");
    auto* vertCenter = Control<QRadioButton>(this, IDC_COORD_VERT_CENTER, "center");
    auto* bottom = Control<QRadioButton>(this, IDC_COORD_BOTTOM, "bottom");
    m_pOrigin = Control<QComboBox>(this, IDC_COORD_ORIGIN);
    m_pOrigin->addItems({ QStringLiteral("lefttop"), QStringLiteral("leftbottom"), QStringLiteral("center"),
        QStringLiteral("righttop"), QStringLiteral("rightbottom") });
    m_pX = Control<QLineEdit>(this, IDC_COORD_X);
    m_pY = Control<QLineEdit>(this, IDC_COORD_Y);
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    // The two rows of placements are separate choices.
    auto* horizontal = new QWidget(this);
    auto* horizontalRow = new QHBoxLayout(horizontal);
    horizontalRow->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton* button : { left, horzCenter, right }) {
        // Qt makes radio buttons exclusive among siblings of one parent. The separate parent is
        // what lets one horizontal and one vertical choice be checked together.
        button->setParent(horizontal);
        horizontalRow->addWidget(button);
    }
    auto* vertical = new QWidget(this);
    auto* verticalRow = new QHBoxLayout(vertical);
    verticalRow->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton* button : { top, vertCenter, bottom }) {
        button->setParent(vertical);
        verticalRow->addWidget(button);
    }
    auto* group = new QGroupBox(QStringLiteral("Coordinate"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("lrSpace:"), m_pSpaceLR);
    form->addRow(QStringLiteral("tbSpace:"), m_pSpaceTB);
    form->addRow(horizontal);
    form->addRow(vertical);
    form->addRow(QStringLiteral("Origin:"), m_pOrigin);
    form->addRow(QStringLiteral("X:"), m_pX);
    form->addRow(QStringLiteral("Y:"), m_pY);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // The clicked signal also fires for a button that is already checked, so pressing it again
    // after a margin change recomputes the field.
    connect(left, &QRadioButton::clicked, this, [this] { OnLeft(); });
    connect(horzCenter, &QRadioButton::clicked, this, [this] { OnHorzCenter(); });
    connect(right, &QRadioButton::clicked, this, [this] { OnRight(); });
    connect(top, &QRadioButton::clicked, this, [this] { OnTop(); });
    connect(vertCenter, &QRadioButton::clicked, this, [this] { OnVertCenter(); });
    connect(bottom, &QRadioButton::clicked, this, [this] { OnBottom(); });
    connect(m_pSpaceLR, &QLineEdit::textChanged, this, [this] { OnChangeSpaceLR(); });
    connect(m_pSpaceTB, &QLineEdit::textChanged, this, [this] { OnChangeSpaceTB(); });
    connect(ok, &QPushButton::clicked, this, &CCoordinateDlg::OnOK);
    OnInitDialog();
    // Connected after OnInitDialog so that setting the initial origin cannot trigger a conversion
    // of the X and Y just filled in.
    connect(m_pOrigin, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeOrigin(); });
}

int CCoordinateDlg::DoModal()
{
    return RunModalDialog(*this);
}

// Takes the box and page size the other handlers calculate with. Without a view or document the
// page size stays 0 and the fields are still filled.
void CCoordinateDlg::OnInitDialog()
{
    CQUORVINXView* view = TargetView(m_view);
    if (view) {
        view->m_segTracker.Recalc(&m_box);
        if (CQUORVINXDoc* document = view->GetDocument()) {
            m_pageWidth = document->GetPageInfo().m_width;
            m_pageHeight = document->GetPageInfo().m_height;
        }
    }
    // Setting this text fires textChanged, which is how m_marginLR gets its first value; the line
    // for the other margin does the same for m_marginTB.
    m_pSpaceLR->setText(
        QString::asprintf("%.2f", static_cast<double>(g_Profile.GetFloat(kSection, "SPACELR", 0))));
    m_pSpaceTB->setText(
        QString::asprintf("%.2f", static_cast<double>(g_Profile.GetFloat(kSection, "SPACETB", 0))));
    // The box's own corner is the right text only for the left-top origin, which is why the list
    // and m_origin are set to that origin right after.
    SetPoint({ m_box.left, m_box.top });
    m_pOrigin->setCurrentIndex(kOriginLeftTop);
    m_origin = kOriginLeftTop;
    m_pX->setFocus();
}

// The edits are the only store for the point, so what comes back has the two decimals SetPoint
// wrote or whatever the user typed.
FloatPoint CCoordinateDlg::GetPoint() const
{
    return { static_cast<float>(EditNumber(m_pX)), static_cast<float>(EditNumber(m_pY)) };
}

void CCoordinateDlg::SetPoint(const FloatPoint& point)
{
    m_pX->setText(QString::asprintf("%.2f", static_cast<double>(point.x)));
    m_pY->setText(QString::asprintf("%.2f", static_cast<double>(point.y)));
}

// Converts a wanted left edge into the X of the current reference point: a box 40 wide with its
// left edge at 10 shows 30 when the origin is the centre.
void CCoordinateDlg::SetXForLeft(float left)
{
    const float x = left + OffsetX(m_origin, m_box.right - m_box.left);
    m_pX->setText(QString::asprintf("%.2f", static_cast<double>(x)));
}

void CCoordinateDlg::SetYForTop(float top)
{
    const float y = top + OffsetY(m_origin, m_box.bottom - m_box.top);
    m_pY->setText(QString::asprintf("%.2f", static_cast<double>(y)));
}

void CCoordinateDlg::OnLeft()
{
    SetXForLeft(m_marginLR);
}

void CCoordinateDlg::OnHorzCenter()
{
    // On a page 200 wide a box 40 wide gets its left edge at 100 - 20 = 80.
    SetXForLeft(m_pageWidth / 2 - (m_box.right - m_box.left) / 2);
}

void CCoordinateDlg::OnRight()
{
    // The margin is measured from the right page edge to the box's right edge: 200 - 5 - 40 puts
    // the left edge at 155.
    SetXForLeft(m_pageWidth - m_marginLR - (m_box.right - m_box.left));
}

void CCoordinateDlg::OnTop()
{
    SetYForTop(m_marginTB);
}

void CCoordinateDlg::OnVertCenter()
{
    SetYForTop(m_pageHeight / 2 - (m_box.bottom - m_box.top) / 2);
}

void CCoordinateDlg::OnBottom()
{
    // Same reckoning as OnRight, with the page height, the top-bottom margin and the box height.
    SetYForTop(m_pageHeight - m_marginTB - (m_box.bottom - m_box.top));
}

// Goes back to the top-left corner by taking off the old origin's offset, then adds the new one.
// For a box 40 wide, X 10 at the left top becomes 30 at the centre, and 50 when the right top is
// chosen next. Numbers typed by the user are converted too, so the place they describe is kept.
void CCoordinateDlg::OnSelchangeOrigin()
{
    // The combo box reports -1 when no item is current; that counts as the left top.
    const int next = std::max(0, m_pOrigin->currentIndex());
    const float w = m_box.right - m_box.left;
    const float h = m_box.bottom - m_box.top;
    const FloatPoint shown = GetPoint();
    SetPoint({ shown.x - OffsetX(m_origin, w) + OffsetX(next, w),
        shown.y - OffsetY(m_origin, h) + OffsetY(next, h) });
    // Updated last, because the conversion above still needs the previous origin.
    m_origin = next;
}

// Only stores the margin. X and Y keep their values until a placement button is pressed.
void CCoordinateDlg::OnChangeSpaceLR()
{
    m_marginLR = static_cast<float>(EditNumber(m_pSpaceLR));
}

void CCoordinateDlg::OnChangeSpaceTB()
{
    m_marginTB = static_cast<float>(EditNumber(m_pSpaceTB));
}

// Saves the margins, then moves by the typed point minus the same reference point of the box read
// at opening. With the centre at X 30 and 100 typed, the selection moves by 70. Without a view
// nothing moves, but the dialog still closes as accepted.
void CCoordinateDlg::OnOK()
{
    g_Profile.WriteFloat(kSection, "SPACELR", static_cast<float>(EditNumber(m_pSpaceLR)));
    g_Profile.WriteFloat(kSection, "SPACETB", static_cast<float>(EditNumber(m_pSpaceTB)));
    const FloatPoint point = GetPoint();
    const int origin = std::max(0, m_pOrigin->currentIndex());
    const FloatPoint from = ReferencePoint(m_box, origin);
    if (CQUORVINXView* view = TargetView(m_view))
        MoveAsOneStep(*view, point.x - from.x, point.y - from.y);
    accept();
}
