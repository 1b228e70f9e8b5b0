#pragma once
// The Font Setting dialog of the design view: size, gaps, angle, skew and font of the selected
// text or, with no text selected, the defaults for new text, with a sample drawn in the chosen
// font. Nothing outside the dialog changes before OK.

#include <QDialog>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text/TextAttr.h"

class CViewServices;
class DeviceContext;
class QComboBox;
namespace dlg {
class PreviewFrame;
}
class QLineEdit;
class QListWidget;
class QScrollBar;

// Dialog and control ids (each control's object name is its id).
constexpr int IDD_FONT_SETTING = 174;
constexpr int IDC_FONT_TYPES = 1099;
constexpr int IDC_FONT_TYPE_CODES = 1030; // hidden: the decimal font code of each type row
constexpr int IDC_FONTS = 1098;
constexpr int IDC_FONT_SIZE_X = 1101;
constexpr int IDC_FONT_SIZE_Y = 1102;
constexpr int IDC_FONT_SIZE_X_SPIN = 1204;
constexpr int IDC_FONT_SIZE_Y_SPIN = 1205;
constexpr int IDC_FONT_SIZE_BAR = 1207;
constexpr int IDC_FONT_CHAR_GAP = 1208;
constexpr int IDC_FONT_LINE_GAP = 1209;
constexpr int IDC_FONT_ROTATE = 1177;
constexpr int IDC_FONT_SKEW_X = 1178;
constexpr int IDC_FONT_SKEW_Y = 1179;
constexpr int IDC_FONT_PREVIEW = 1158;

// What the font dialogs share.
namespace fontdlg {

// The sample's least size in the font dialogs.
constexpr QSize kSampleSize(300, 90);

// The leading decimal number of at most maxChars characters of a text (blanks and a '+' before
// it allowed) in any locale; 0 when it starts with no finite number.
double ParseNumber(const std::string& text, size_t maxChars = 30);
// The number as the dialogs show it ("%.2f").
std::string FormatNumber(double value);
// The names of the fonts of a language slot and font type, in font-id order, as the list
// boxes show them (UTF-8).
std::vector<std::string> FontNamesOf(int slot, int fontType);

} // namespace fontdlg

class CFontSettingDlg : public QDialog {
    Q_OBJECT
public:
    // Bits of the changed-fields mask.
    enum : uint8_t { CHANGED_SIZE = 1, CHANGED_FONT = 2, CHANGED_ANGLE = 4, CHANGED_SKEW = 8 };

    // How the dialog reads and writes the selected text (the selection functions of
    // text/TextAttrSelection.h unless replaced).
    using SelectionReader = std::function<int(CViewServices* view, char* text, CTextAttr& attr, int size)>;
    using SelectionWriter = std::function<int(CViewServices* view, const CTextAttr& attr, uint32_t what)>;
    // Replaces both (null: the real ones); returns the previous pair through the arguments.
    static void SwapSelectionAccess(SelectionReader& reader, SelectionWriter& writer);

    explicit CFontSettingDlg(QWidget* parent = nullptr);
    // Runs the dialog modally (through the dialog runner).
    int DoModal();

    void OnInitDialog();
    void OnSelchangeFontType();
    void OnSelchangeFont();
    // Spin steps as the system control reports them (negative: up).
    void OnDeltaposSizeX(int delta);
    void OnDeltaposSizeY(int delta);
    // A scroll-bar action (QAbstractSlider::SliderAction) of the size bar.
    void OnHScroll(int action);
    void DrawPreview(DeviceContext& dc, int width, int height);
    void OnOK();

    const CTextAttr& Attr() const { return m_attr; }
    uint8_t ChangedMask() const { return m_mask; }
    // Characters the last paint of the sample drew.
    int PreviewCount() const { return m_previewCount; }

private:
    // The language slot of the chosen font type; -1 when none is chosen.
    int ChosenSlot() const;
    // The font code of the chosen type row; -1 when none is chosen.
    int ChosenFontCode() const;
    void SetNumber(QLineEdit* edit, double value);
    double Number(const QLineEdit* edit) const;
    void Spin(QLineEdit* edit, int delta);

    CTextAttr m_attr;
    // Whether the dialog opened on selected text: the values then go to that text only, even where
    // the writer reports no edited text (it changes whole selected blocks that way).
    bool m_bHasText = false;
    char m_text[40] = {};
    uint8_t m_mask = 0;
    int m_previewCount = 0;

    QListWidget* m_pTypes = nullptr;
    QComboBox* m_pCodes = nullptr;
    QListWidget* m_pFonts = nullptr;
    QLineEdit* m_pSizeX = nullptr;
    QLineEdit* m_pSizeY = nullptr;
    QScrollBar* m_pSizeBar = nullptr;
    QLineEdit* m_pCharGap = nullptr;
    QLineEdit* m_pLineGap = nullptr;
    QLineEdit* m_pRotate = nullptr;
    QLineEdit* m_pSkewX = nullptr;
    QLineEdit* m_pSkewY = nullptr;
    dlg::PreviewFrame* m_pPreview = nullptr;
};
