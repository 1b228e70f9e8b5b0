/*
 * Lays out a drawing that sits at the page origin as a grid of equal cards, from sizes, gaps and
 * counts typed in a dialog. The constructor builds the widgets, fills them from the stored
 * settings through OnInitDialog, and only then connects the format lists. The edit fields
 * themselves hold the working values: OnAuto, SaveSettings and OnOK read them anew on every call.
 * OnOK checks first and then changes the document inside one undo step, while OnCancel and reject
 * store the settings and leave the document alone.
 */
#include "app/NameCardDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/TransformByValueDlgs.h"
#include "app/UndoRecords.h"
#include "model/RectangleSeg.h"
#include "model/SegArray.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/DialogIds.h"

const char* const kCardOutsideText = "名片位置超出名片大小";

using namespace dlg;

namespace {

constexpr const char* kSection = "CARDDUP";
constexpr float kFallbackWidth = 55;
constexpr float kFallbackHeight = 90;

struct SheetSize {
    float width, height;
};
// The sheet formats after "Custom", in the list's order.
constexpr SheetSize kSheets[] = { { 190, 260 }, { 260, 190 }, { 200, 285 }, { 285, 200 }, { 130, 185 },
    { 185, 130 }, { 140, 203 }, { 203, 140 } };

// The editable sizes and gaps show two decimals, so 55 appears as 55.00. SaveSettings reads the
// fields back, so a stored value with more decimals is rounded once it has passed through the
// dialog.
QString Size(float value)
{
    return QString::asprintf("%.2f", static_cast<double>(value));
}

} // namespace

CNameCardDupDlg::CNameCardDupDlg(CQUORVINXView* view, QWidget* parent)
    : QDialog(parent)
    , m_view(view)
{
    setObjectName(QString::number(IDD_NAMECARD_DUPLICATE));
    setWindowTitle(QStringLiteral("NameCard Duplicate"));

    m_pDrawingWidth = Control<QLabel>(this, IDC_CARD_DRAWING_WIDTH);
    m_pDrawingHeight = Control<QLabel>(this, IDC_CARD_DRAWING_HEIGHT);
    m_pCardWidth = Control<QLineEdit>(this, IDC_CARD_WIDTH);
    m_pCardHeight = Control<QLineEdit>(this, IDC_CARD_HEIGHT);
    m_pCardType = Control<QComboBox>(this, IDC_CARD_TYPE);
    m_pCardType->addItems(
        { QStringLiteral("Custom"), QStringLiteral("Standard 55x90"), QStringLiteral("Standard 90x55") });
    m_pGapX = Control<QLineEdit>(this, IDC_CARD_GAP_X);
    m_pGapY = Control<QLineEdit>(this, IDC_CARD_GAP_Y);
    m_pOutRect = Control<QCheckBox>(this, IDC_CARD_OUTRECT);
    m_pOutRect->setText(QStringLiteral("OutRect"));
    m_pAcross = Control<QLineEdit>(this, IDC_CARD_ACROSS);
    m_pDown = Control<QLineEdit>(this, IDC_CARD_DOWN);
    auto* autoButton = Control<QPushButton>(this, IDC_CARD_AUTO);
    autoButton->setText(QStringLiteral("Auto"));
    m_pSheetWidth = Control<QLineEdit>(this, IDC_CARD_SHEET_WIDTH);
    m_pSheetHeight = Control<QLineEdit>(this, IDC_CARD_SHEET_HEIGHT);
    m_pSheetType = Control<QComboBox>(this, IDC_CARD_SHEET_TYPE);
    m_pSheetType->addItems({ QStringLiteral("Custom"), QStringLiteral("190x260"), QStringLiteral("260x190"),
        QStringLiteral("200x285"), QStringLiteral("285x200"), QStringLiteral("130x185"),
        QStringLiteral("185x130)"), QStringLiteral("140x203"), QStringLiteral("203x140") });
    auto* ok = Control<QPushButton>(this, IDC_DIALOG_OK);
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = Control<QPushButton>(this, IDC_DIALOG_CANCEL);
    cancel->setText(QStringLiteral("CANCEL"));

    // The grid and the button row are made without a parent; addLayout below hands them to the
    // dialog's layout, which then owns them.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("X"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Format"), this), 0, 3);
    // A null third widget leaves the last column of the row empty, as in the Origin row.
    const auto row = [&](int r, const char* label, QWidget* x, QWidget* y, QWidget* third) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), r, 0);
        grid->addWidget(x, r, 1);
        grid->addWidget(y, r, 2);
        if (third)
            grid->addWidget(third, r, 3);
    };
    row(1, "Origin:", m_pDrawingWidth, m_pDrawingHeight, nullptr);
    row(2, "NameCard:", m_pCardWidth, m_pCardHeight, m_pCardType);
    row(3, "gap:", m_pGapX, m_pGapY, m_pOutRect);
    row(4, "Times:", m_pAcross, m_pDown, autoButton);
    row(5, "PageLayout:", m_pSheetWidth, m_pSheetHeight, m_pSheetType);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(autoButton, &QPushButton::clicked, this, &CNameCardDupDlg::OnAuto);
    connect(ok, &QPushButton::clicked, this, &CNameCardDupDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CNameCardDupDlg::OnCancel);
    // Runs before the two connections below, so setting the list indexes does not call the change
    // handlers while other fields are still being filled.
    OnInitDialog();
    connect(m_pCardType, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeCardType(); });
    connect(m_pSheetType, &QComboBox::currentIndexChanged, this, [this] { OnSelchangePageType(); });
}

int CNameCardDupDlg::DoModal()
{
    return RunModalDialog(*this);
}

void CNameCardDupDlg::OnInitDialog()
{
    CFloatRect box;
    if (CQUORVINXView* view = TargetView(m_view); view && view->GetDocument())
        view->GetDocument()->GetSegArray().GetBoundingBox(&box, false);
    // The absolute value keeps the shown size from going negative if the box edges come in reverse
    // order.
    m_pDrawingWidth->setText(
        QString::asprintf("%-8.2f", std::fabs(static_cast<double>(box.right - box.left))));
    m_pDrawingHeight->setText(
        QString::asprintf("%-8.2f", std::fabs(static_cast<double>(box.bottom - box.top))));
    m_pGapX->setText(Size(g_Profile.GetFloat(kSection, "GAPX", 2.0f)));
    m_pGapY->setText(Size(g_Profile.GetFloat(kSection, "GAPY", 2.0f)));
    m_pAcross->setText(QString::number(g_Profile.GetInt(kSection, "DUPX", 2)));
    m_pDown->setText(QString::number(g_Profile.GetInt(kSection, "DUPY", 4)));
    m_pOutRect->setChecked(g_Profile.GetInt(kSection, "CARDRECT", 0) != 0);
    m_pSheetType->setCurrentIndex(g_Profile.GetInt(kSection, "PAGETYPE", 0));
    m_pCardType->setCurrentIndex(g_Profile.GetInt(kSection, "CARDTYPE", 0));
    // Called by hand because the lists are not connected yet during construction, and because
    // setCurrentIndex sends no signal when the index stays the same. These calls fill the size
    // fields and decide whether they can be edited.
    OnSelchangePageType();
    OnSelchangeCardType();
}

// Index 0 is Custom, whose size comes from the settings and can be edited; the other choices write
// a fixed size and lock both fields. Picking Custom again loads the stored size, not one typed
// before the format was changed.
void CNameCardDupDlg::OnSelchangeCardType()
{
    const int type = m_pCardType->currentIndex();
    const bool custom = type == 0;
    if (custom) {
        m_pCardWidth->setText(Size(g_Profile.GetFloat(kSection, "CARDSIZEX", 90.0f)));
        m_pCardHeight->setText(Size(g_Profile.GetFloat(kSection, "CARDSIZEY", 55.0f)));
    } else if (type == 2) {
        m_pCardWidth->setText(Size(55));
        m_pCardHeight->setText(Size(90));
    } else {
        m_pCardWidth->setText(Size(90));
        m_pCardHeight->setText(Size(55));
    }
    m_pCardWidth->setEnabled(custom);
    m_pCardHeight->setEnabled(custom);
}

void CNameCardDupDlg::OnSelchangePageType()
{
    const int type = m_pSheetType->currentIndex();
    // Qt gives -1 when the list has no selection; that counts as Custom here, so the fields stay
    // editable.
    const bool custom = type <= 0;
    if (custom) {
        m_pSheetWidth->setText(Size(g_Profile.GetFloat(kSection, "PAGESIZEX", 190.0f)));
        m_pSheetHeight->setText(Size(g_Profile.GetFloat(kSection, "PAGESIZEY", 260.0f)));
    } else if (type <= static_cast<int>(std::size(kSheets))) {
        // Custom takes list index 0, so the table runs one behind the list: index 1 reads
        // kSheets[0], 190 by 260, and index 8 reads kSheets[7], the last entry.
        m_pSheetWidth->setText(Size(kSheets[type - 1].width));
        m_pSheetHeight->setText(Size(kSheets[type - 1].height));
    }
    m_pSheetWidth->setEnabled(custom);
    m_pSheetHeight->setEnabled(custom);
}

// The fallback covers zero and negative sizes, so OnAuto has no division by zero and OnOK no card
// without width. A typed 0 counts as 55, while 0.5 is used as it stands; the field keeps what was
// typed.
float CNameCardDupDlg::CardWidth() const
{
    const auto w = static_cast<float>(EditNumber(m_pCardWidth));
    return w > 0 ? w : kFallbackWidth;
}

float CNameCardDupDlg::CardHeight() const
{
    const auto h = static_cast<float>(EditNumber(m_pCardHeight));
    return h > 0 ? h : kFallbackHeight;
}

// Only the two count fields change here. The counts can still be edited before SaveSettings stores
// them or OnOK uses them.
void CNameCardDupDlg::OnAuto()
{
    const float cw = CardWidth();
    const float ch = CardHeight();
    const auto pw = static_cast<float>(EditNumber(m_pSheetWidth));
    const auto ph = static_cast<float>(EditNumber(m_pSheetHeight));
    const auto gx = static_cast<float>(EditNumber(m_pGapX));
    const auto gy = static_cast<float>(EditNumber(m_pGapY));
    m_pAcross->setText(QString::number(TruncateToInt((pw + gx) / cw)));
    m_pDown->setText(QString::number(TruncateToInt((ph + gy) / ch)));
}

void CNameCardDupDlg::SaveSettings()
{
    const int cardType = std::max(0, m_pCardType->currentIndex());
    g_Profile.WriteInt(kSection, "CardType", cardType);
    // The size is written for Custom alone, so choosing a standard format does not replace the
    // custom size with the standard one. CardWidth and CardHeight put their fallback in place of a
    // size that is not above zero, so such a size is not stored.
    if (cardType == 0) {
        g_Profile.WriteFloat(kSection, "CardSizeX", CardWidth());
        g_Profile.WriteFloat(kSection, "CardSizeY", CardHeight());
    }
    const int sheetType = std::max(0, m_pSheetType->currentIndex());
    g_Profile.WriteInt(kSection, "PageType", sheetType);
    if (sheetType == 0) {
        g_Profile.WriteFloat(kSection, "PageSizeX", static_cast<float>(EditNumber(m_pSheetWidth)));
        g_Profile.WriteFloat(kSection, "PageSizeY", static_cast<float>(EditNumber(m_pSheetHeight)));
    }
    g_Profile.WriteFloat(kSection, "GapX", static_cast<float>(EditNumber(m_pGapX)));
    g_Profile.WriteFloat(kSection, "GapY", static_cast<float>(EditNumber(m_pGapY)));
    g_Profile.WriteInt(kSection, "DUPX", EditWholeNumber(m_pAcross));
    g_Profile.WriteInt(kSection, "DUPY", EditWholeNumber(m_pDown));
    g_Profile.WriteInt(kSection, "CARDRECT", m_pOutRect->isChecked() ? 1 : 0);
}

void CNameCardDupDlg::OnCancel()
{
    reject();
}

// Qt also calls this for Escape and for the window's close button, so saving here instead of in
// OnCancel covers those ways out too.
void CNameCardDupDlg::reject()
{
    SaveSettings();
    QDialog::reject();
}

void CNameCardDupDlg::OnOK()
{
    const float cw = CardWidth();
    const float ch = CardHeight();
    const auto gx = static_cast<float>(EditNumber(m_pGapX));
    const auto gy = static_cast<float>(EditNumber(m_pGapY));
    const int across = EditWholeNumber(m_pAcross);
    const int down = EditWholeNumber(m_pDown);
    CQUORVINXView* view = TargetView(m_view);
    CQUORVINXDoc* document = view ? view->GetDocument() : nullptr;

    CFloatRect box;
    if (document)
        document->GetSegArray().GetBoundingBox(&box, false);
    // The card's corner is the page origin, so the drawing must lie between 0 and the card size on
    // both axes; touching an edge is allowed. With a card 90 wide, a right edge at 90 passes and
    // one at 90.5 is refused.
    if (box.right > cw || box.bottom > ch || box.left < 0 || box.top < 0) {
        ShowMessageBox("QUORVINX", kCardOutsideText);
        return;
    }
    // Every refusal comes before the first change: a refused OK leaves no card outline
    // behind for the next one to add again.
    if (RefuseGridSize(across, down))
        return;
    SaveSettings();
    // Without a document there is nothing to lay out, so the dialog closes as accepted with just
    // the settings stored.
    if (!document) {
        accept();
        return;
    }

    CUndoStack& undo = view->GetUndoStack();
    undo.BeginUndoStep(false);
    // The outline joins the document before everything is selected, so the records taken below can
    // include it and the copies get a frame as well.
    if (m_pOutRect->isChecked()) {
        auto* outline = new CRectangleSeg;
        outline->m_rect = CFloatRect(0, 0, cw, ch);
        outline->m_box = outline->m_rect;
        if (view->IsUndoRecording())
            undo.AppendUndoItem(new CUndoAddSeg(outline));
        document->AddSeg(outline);
    }
    view->OnSelectAll();
    // The copies come from the blocks' records, not the clipboard: what the user keeps there
    // stays, and no copy can fail half-way.
    const std::vector<uint8_t> records = SelectedRecords(document->GetSegArray());
    // The first cell is skipped because the original stands there. With 2 across, 4 down, a card
    // of 90 by 55 and gaps of 2, the loop makes seven copies, at x 0 or 92 and y 0, 57, 114 or
    // 171.
    for (int j = 1; j <= down; ++j)
        for (int i = 1; i <= across; ++i)
            if (i != 1 || j != 1)
                AddCopies(*view, records, static_cast<float>(i - 1) * (cw + gx),
                    static_cast<float>(j - 1) * (ch + gy));
    undo.EndUndoStep();
    view->Invalidate(false);
    accept();
}
