#pragma once
// The name-card sheet: a drawing designed as one business card at the page origin is laid out
// as a grid of identical cards, optionally with a card outline, as one undo step. Every value
// of the dialog persists in the [CARDDUP] settings. Lengths are page millimetres.

#include <QDialog>

class CQUORVINXView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

constexpr int IDD_NAMECARD_DUPLICATE = 286;
constexpr int IDC_CARD_DRAWING_WIDTH = 1284;
constexpr int IDC_CARD_DRAWING_HEIGHT = 1285;
constexpr int IDC_CARD_WIDTH = 1275;
constexpr int IDC_CARD_HEIGHT = 1276;
constexpr int IDC_CARD_TYPE = 1274;
constexpr int IDC_CARD_GAP_X = 1278;
constexpr int IDC_CARD_GAP_Y = 1279;
constexpr int IDC_CARD_OUTRECT = 1277;
constexpr int IDC_CARD_ACROSS = 1206;
constexpr int IDC_CARD_DOWN = 1207;
constexpr int IDC_CARD_AUTO = 1134;
constexpr int IDC_CARD_SHEET_WIDTH = 1281;
constexpr int IDC_CARD_SHEET_HEIGHT = 1282;
constexpr int IDC_CARD_SHEET_TYPE = 1233;

// The message shown when the drawing does not lie inside the card.
extern const char* const kCardOutsideText;

class CNameCardDupDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog works on the view, or on the active design view when given none.
    explicit CNameCardDupDlg(CQUORVINXView* view = nullptr, QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    void OnSelchangeCardType();
    void OnSelchangePageType();
    // Cards across and down that fit the sheet.
    void OnAuto();
    void SaveSettings();
    // Stores the values, then closes.
    void OnCancel();
    void reject() override;
    // A drawing outside the card, or a sheet of more cards than the bound, keeps the dialog
    // open with nothing stored or changed.
    void OnOK();

private:
    // The card size as computations use it: a size that is not above 0 falls back.
    float CardWidth() const;
    float CardHeight() const;

    CQUORVINXView* m_view;
    QLabel* m_pDrawingWidth = nullptr;
    QLabel* m_pDrawingHeight = nullptr;
    QLineEdit* m_pCardWidth = nullptr;
    QLineEdit* m_pCardHeight = nullptr;
    QComboBox* m_pCardType = nullptr;
    QLineEdit* m_pGapX = nullptr;
    QLineEdit* m_pGapY = nullptr;
    QCheckBox* m_pOutRect = nullptr;
    QLineEdit* m_pAcross = nullptr;
    QLineEdit* m_pDown = nullptr;
    QLineEdit* m_pSheetWidth = nullptr;
    QLineEdit* m_pSheetHeight = nullptr;
    QComboBox* m_pSheetType = nullptr;
};
