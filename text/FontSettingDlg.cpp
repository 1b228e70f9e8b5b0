/*
 * Edits one text attribute record through lists, number fields, a size bar and a live sample, then
 * gives it to the selected text or makes it the default for new text. The constructor builds and
 * connects the controls and ends with OnInitDialog, which fills them from the selection or the
 * defaults. Choosing a font type refills the font list and goes on to the font choice, which
 * stores type and id for the language slot in m_attr and repaints the sample. The number fields
 * reach m_attr only in OnOK. m_mask gathers which groups of values changed, and the writer
 * receives it with the record.
 */
#include "text/FontSettingDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "model/DesignView.h"
#include "model/Geometry.h"
#include "model/Helpers.h"
#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/Profile.h"
#include "text/CharBox.h"
#include "text/FontCatalog.h"
#include "text/Language.h"
#include "text/TextAttrSelection.h"

namespace fontdlg {

double ParseNumber(const std::string& text, size_t maxChars)
{
    // The copy bounds the parse: digits past maxChars are dropped, not refused.
    const std::string cut = text.substr(0, maxChars);
    const char* first = cut.c_str();
    const char* last = first + cut.size();
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand. " +12.5mm" then gives 12.5, since parsing stops at the first character that does not
    // fit.
    while (first < last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    if (first < last && *first == '+')
        ++first;
    double value = 0;
    // An empty field, plain words and a number too large for a double all end here as 0. For the
    // sizes that is what makes OnOK refuse them.
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0;
    // "nan" and "inf" read as numbers, but no size or angle can be made of them.
    return std::isfinite(value) ? value : 0;
}

// The fields hold only this text and OnOK reads the values back from it, so a value passes through
// the dialog with two decimals: 0.333 is shown and returned as 0.33.
std::string FormatNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The position of a name in the result is its font id, which is why the callers can store a list
// row as the id. Nothing may be skipped or sorted here.
std::vector<std::string> FontNamesOf(int slot, int fontType)
{
    std::vector<std::string> names;
    // Callers pass -1 for slot and type when no font type is chosen; the empty result then clears
    // the font list.
    if (slot < 0 || slot >= kLanguageSlots || fontType < 0)
        return names;
    const CFontCatalog* catalog = GetRegisteredFontCatalog(std::min(fontType, int(FONT_TYPE_CFT)));
    if (!catalog)
        return names;
    // All types from FONT_TYPE_CFT upward share the one catalog registered under FONT_TYPE_CFT,
    // and the distance from it picks the group: FONT_TYPE_CFT + 2 reads group 2. Lower types have
    // a catalog each and use group 0.
    const int group = fontType >= FONT_TYPE_CFT ? fontType - FONT_TYPE_CFT : 0;
    const int count = catalog->GetFontCount(slot, group);
    std::string name;
    for (int i = 0; i < count; ++i) {
        catalog->GetFontName(slot, group, i, name);
        // The font tables end at the first empty name.
        if (name.empty())
            break;
        names.push_back(MultiByteToUtf8(CP_ACP, name));
    }
    return names;
}

} // namespace fontdlg

using namespace fontdlg;
using namespace dlg;

namespace {

constexpr const char* kSystemParam = "SystemParam";
// Must match the size of m_text in the class, as the reader is told it may fill this many bytes.
constexpr int kTextBufferSize = 40;
// Limits the bar only. A size of 2000 typed into a field stays 2000 while the bar rests at 1500.
constexpr int kSizeBarMax = 1500;
constexpr int kPreviewChars = 16;
constexpr float kPreviewSize = 60;
constexpr double kMaxSkew = 60;

// An empty function means the real selection reader. The static is shared by every dialog, so a
// replacement stays in force until it is swapped out again.
CFontSettingDlg::SelectionReader& Reader()
{
    static CFontSettingDlg::SelectionReader reader;
    return reader;
}

CFontSettingDlg::SelectionWriter& Writer()
{
    static CFontSettingDlg::SelectionWriter writer;
    return writer;
}

// List rows for the language table's font-type filling.
class ListRows : public CStringListTarget {
public:
    explicit ListRows(QListWidget* list)
        : m_list(list)
    {
    }
    void AddString(const std::string& text) override
    {
        // The names arrive in the ANSI code page, while QString::fromStdString expects UTF-8;
        // without the conversion, names outside ASCII would be garbled.
        m_list->addItem(QString::fromStdString(MultiByteToUtf8(CP_ACP, text)));
    }

private:
    // Not owned; the adapter lives only for the filling call.
    QListWidget* m_list;
};

// Fills the hidden code list in step with ListRows. The codes are decimal digits, so they need no
// code page conversion.
class ComboRows : public CStringListTarget {
public:
    explicit ComboRows(QComboBox* combo)
        : m_combo(combo)
    {
    }
    void AddString(const std::string& text) override { m_combo->addItem(QString::fromStdString(text)); }

private:
    QComboBox* m_combo;
};

// Bytes of the preview sample.
std::string Bytes(std::initializer_list<unsigned> bytes)
{
    std::string text;
    for (unsigned b : bytes)
        text.push_back(static_cast<char>(b));
    return text;
}

} // namespace

// Swapping instead of assigning lets a caller restore the earlier pair by calling again with the
// same two variables.
void CFontSettingDlg::SwapSelectionAccess(SelectionReader& reader, SelectionWriter& writer)
{
    std::swap(Reader(), reader);
    std::swap(Writer(), writer);
}

CFontSettingDlg::CFontSettingDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_FONT_SETTING));
    setWindowTitle(QStringLiteral("Font Setting"));

    m_pTypes = Control<QListWidget>(this, IDC_FONT_TYPES);
    m_pCodes = Control<QComboBox>(this, IDC_FONT_TYPE_CODES);
    m_pCodes->hide();
    m_pFonts = Control<QListWidget>(this, IDC_FONTS);
    m_pSizeX = Control<QLineEdit>(this, IDC_FONT_SIZE_X);
    m_pSizeY = Control<QLineEdit>(this, IDC_FONT_SIZE_Y);
    auto* spinX = new UpDown(this, IDC_FONT_SIZE_X_SPIN, [this](int delta) { OnDeltaposSizeX(delta); });
    auto* spinY = new UpDown(this, IDC_FONT_SIZE_Y_SPIN, [this](int delta) { OnDeltaposSizeY(delta); });
    m_pSizeBar = new QScrollBar(Qt::Horizontal, this);
    m_pSizeBar->setObjectName(QString::number(IDC_FONT_SIZE_BAR));
    m_pSizeBar->setRange(0, kSizeBarMax);
    m_pSizeBar->setSingleStep(1);
    m_pSizeBar->setPageStep(20);
    m_pCharGap = Control<QLineEdit>(this, IDC_FONT_CHAR_GAP);
    m_pLineGap = Control<QLineEdit>(this, IDC_FONT_LINE_GAP);
    m_pRotate = Control<QLineEdit>(this, IDC_FONT_ROTATE);
    m_pSkewX = Control<QLineEdit>(this, IDC_FONT_SKEW_X);
    m_pSkewY = Control<QLineEdit>(this, IDC_FONT_SKEW_Y);
    // The frame calls back into DrawPreview whenever it paints. It has to exist before
    // OnInitDialog runs, because choosing a font there already asks it for an update.
    m_pPreview = new PreviewFrame(this, IDC_FONT_PREVIEW, kSampleSize,
        [this](DeviceContext& dc, int w, int h) { DrawPreview(dc, w, h); });
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok);

    auto* typesBox = new QGroupBox(QStringLiteral("FontTypes"), this);
    (new QVBoxLayout(typesBox))->addWidget(m_pTypes);
    auto* fontsBox = new QGroupBox(QStringLiteral("Fonts"), this);
    (new QVBoxLayout(fontsBox))->addWidget(m_pFonts);
    auto* sizeBox = new QGroupBox(QStringLiteral("Size(mm):"), this);
    auto* sizeForm = new QFormLayout(sizeBox);
    sizeForm->addRow(QStringLiteral("X:"), FieldWithArrows(m_pSizeX, spinX));
    sizeForm->addRow(QStringLiteral("Y:"), FieldWithArrows(m_pSizeY, spinY));
    sizeForm->addRow(m_pSizeBar);
    auto* valuesForm = new QFormLayout;
    valuesForm->addRow(QStringLiteral("WordGap:"), m_pCharGap);
    valuesForm->addRow(QStringLiteral("LineGaps:"), m_pLineGap);
    valuesForm->addRow(QStringLiteral("Rotate:"), m_pRotate);
    valuesForm->addRow(QStringLiteral("SkewX:"), m_pSkewX);
    valuesForm->addRow(QStringLiteral("SkewY:"), m_pSkewY);
    auto* lists = new QHBoxLayout;
    lists->addWidget(typesBox);
    lists->addWidget(fontsBox);
    auto* values = new QVBoxLayout;
    values->addWidget(sizeBox);
    values->addLayout(valuesForm);
    lists->addLayout(values);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(m_pPreview);
    layout->addLayout(buttons);

    connect(m_pTypes, &QListWidget::currentRowChanged, this, [this] { OnSelchangeFontType(); });
    connect(m_pFonts, &QListWidget::currentRowChanged, this, [this] { OnSelchangeFont(); });
    connect(m_pSizeBar, &QScrollBar::actionTriggered, this, [this](int action) { OnHScroll(action); });
    connect(m_pSizeX, &QLineEdit::textChanged, this, [this] { m_mask |= CHANGED_SIZE; });
    connect(m_pSizeY, &QLineEdit::textChanged, this, [this] { m_mask |= CHANGED_SIZE; });
    connect(m_pRotate, &QLineEdit::textChanged, this, [this] { m_mask |= CHANGED_ANGLE; });
    connect(m_pSkewX, &QLineEdit::textChanged, this, [this] { m_mask |= CHANGED_SKEW; });
    connect(m_pSkewY, &QLineEdit::textChanged, this, [this] { m_mask |= CHANGED_SKEW; });
    connect(ok, &QPushButton::clicked, this, &CFontSettingDlg::OnOK);

    OnInitDialog();
}

// The values were read from the selection when the dialog was constructed, not here, so a
// selection changed in between is not picked up.
int CFontSettingDlg::DoModal()
{
    return RunModalDialog(*this);
}

// Setting a different text emits textChanged, so a change made by code marks the mask just as
// typing does. The arrows rely on this, and OnInitDialog has to clear the mask because of it.
void CFontSettingDlg::SetNumber(QLineEdit* edit, double value)
{
    edit->setText(QString::fromStdString(FormatNumber(value)));
}

double CFontSettingDlg::Number(const QLineEdit* edit) const
{
    return ParseNumber(edit->text().toStdString(), 30);
}

void CFontSettingDlg::OnInitDialog()
{
    // The defaults go in first, so the fields have values even without an active view.
    m_attr = g_DefaultTextAttr;
    std::fill(std::begin(m_text), std::end(m_text), '\0');
    CViewServices* view = GetActiveDesignViewServices();
    if (view) {
        if (Reader())
            m_bHasText = Reader()(view, m_text, m_attr, kTextBufferSize) != 0;
        else
            m_bHasText = GetSelectionTextAttributes(view, m_text, m_attr, kTextBufferSize) != 0;
        // DrawPreview reads m_text as a C string, so the last byte is forced to zero whatever the
        // reader wrote.
        m_text[kTextBufferSize - 1] = '\0';
    }

    SetNumber(m_pSizeX, m_attr.m_Width);
    SetNumber(m_pSizeY, m_attr.m_Height);
    SetNumber(m_pCharGap, m_attr.m_CharGap);
    SetNumber(m_pLineGap, m_attr.m_LineGap);
    SetNumber(m_pRotate, m_attr.m_Angle);
    SetNumber(m_pSkewX, m_attr.m_SkewX);
    SetNumber(m_pSkewY, m_attr.m_SkewY);
    {
        const QSignalBlocker block(m_pSizeBar);
        const double larger = std::max(m_attr.m_Width, m_attr.m_Height);
        m_pSizeBar->setValue(static_cast<int>(std::clamp(larger, 0.0, double(kSizeBarMax))));
    }

    {
        // Clearing and selecting would otherwise run OnSelchangeFontType while the two lists are
        // out of step, pairing a type row with a missing code.
        const QSignalBlocker blockTypes(m_pTypes);
        m_pTypes->clear();
        m_pCodes->clear();
        ListRows names(m_pTypes);
        ComboRows codes(m_pCodes);
        g_Language.FillFontTypeLists(names, codes);
        // The row whose code is the record's font code: compared whole, so that code 22 never
        // takes the row of 222.
        const QString code = QString::number(m_attr.m_FontCode & 0x0FFF);
        int row = m_pCodes->findText(code, Qt::MatchExactly);
        // A code no row has (a character set without fonts of its own) still opens on a font
        // type, so that the list and the sample show: one of the same character set, else the
        // first.
        for (int i = 0; row < 0 && i < m_pCodes->count(); ++i) {
            // Compares the low byte, the character set, and stops at the first hit. With a record
            // code of 902 (3 * 256 + 134) and rows 134 and 390, neither matches whole, and the row
            // of 134 is taken.
            if ((m_pCodes->itemText(i).toInt() & 0xFF) == (m_attr.m_FontCode & 0xFF))
                row = i;
        }
        if (row < 0 && m_pTypes->count() > 0)
            row = 0;
        m_pTypes->setCurrentRow(row);
    }
    // Called by hand because the signals were blocked; it fills the font list for the row just
    // set.
    OnSelchangeFontType();

    m_pSizeX->setFocus();
    m_pSizeX->selectAll();
    // Filling the controls above reported changes the user did not make.
    m_mask = 0;
}

// The visible type list and the hidden code list share row numbers. A code holds the character set
// in its low byte and the font type in the four bits above: 390 is 0x186, so character set 134 and
// type 1.
int CFontSettingDlg::ChosenFontCode() const
{
    const int row = m_pTypes->currentRow();
    if (row < 0 || row >= m_pCodes->count())
        return -1;
    return static_cast<int>(ParseNumber(m_pCodes->itemText(row).toStdString()));
}

int CFontSettingDlg::ChosenSlot() const
{
    const int code = ChosenFontCode();
    return code < 0 ? -1 : g_Language.GetLanguageIndex(code & 0xFF);
}

void CFontSettingDlg::OnSelchangeFontType()
{
    const int code = ChosenFontCode();
    const int slot = ChosenSlot();
    const int type = code < 0 ? -1 : (code >> 8) & 0x0F;
    {
        // Keeps the refill from reporting passing rows, which would overwrite the stored font id
        // before it is looked up below.
        const QSignalBlocker block(m_pFonts);
        m_pFonts->clear();
        const std::vector<std::string> names = FontNamesOf(slot, type);
        for (const std::string& name : names)
            m_pFonts->addItem(QString::fromStdString(name));
        // Names exist only for a valid slot, so this test also guards the array index.
        if (!names.empty())
            m_attr.m_FontType[slot] = static_cast<uint8_t>(type);
        // The font id is kept across types where the new list has such a row. Id 12 in a list of
        // ten fonts selects nothing, and OnOK then asks for a font.
        const int id = slot >= 0 ? m_attr.m_FontId[slot] : -1;
        m_pFonts->setCurrentRow(id < m_pFonts->count() ? id : -1);
    }
    OnSelchangeFont();
}

void CFontSettingDlg::OnSelchangeFont()
{
    // Set before the checks, so a refill that leaves no font selected counts as a change too.
    m_mask |= CHANGED_FONT;
    const int code = ChosenFontCode();
    const int slot = ChosenSlot();
    const int font = m_pFonts->currentRow();
    if (slot < 0 || code < 0 || font < 0)
        return;
    m_attr.m_FontType[slot] = static_cast<uint8_t>((code >> 8) & 0x0F);
    m_attr.m_FontId[slot] = static_cast<uint16_t>(font);
    m_pPreview->update();
}

void CFontSettingDlg::Spin(QLineEdit* edit, int delta)
{
    // A positive delta is the down arrow, so it subtracts. A step below zero is dropped rather
    // than clamped: 0.50 stays 0.50, while 1.00 goes to 0.00.
    const double value = ParseNumber(edit->text().toStdString(), 20) + (delta > 0 ? -1 : 1);
    if (value < 0)
        return;
    SetNumber(edit, value);
}

void CFontSettingDlg::OnDeltaposSizeX(int delta)
{
    Spin(m_pSizeX, delta);
}

void CFontSettingDlg::OnDeltaposSizeY(int delta)
{
    Spin(m_pSizeY, delta);
}

// Steps shift both sizes by the same amount, so 10 by 15 becomes 30 by 35 on a page step. Dragging
// sets both to the bar's position and so makes them equal.
void CFontSettingDlg::OnHScroll(int action)
{
    m_mask |= CHANGED_SIZE;
    double width = Number(m_pSizeX);
    double height = Number(m_pSizeY);
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: width -= 1, height -= 1; break;
    case QAbstractSlider::SliderSingleStepAdd: width += 1, height += 1; break;
    case QAbstractSlider::SliderPageStepSub: width -= 20, height -= 20; break;
    case QAbstractSlider::SliderPageStepAdd: width += 20, height += 20; break;
    case QAbstractSlider::SliderMove: width = height = m_pSizeBar->sliderPosition(); break;
    default: break;
    }
    // Each size stops at zero by itself: a page step down from 5 by 30 gives 0 by 10.
    width = std::max(width, 0.0);
    height = std::max(height, 0.0);
    SetNumber(m_pSizeX, width);
    SetNumber(m_pSizeY, height);
    // The bar follows the sizes, not the step it took itself.
    m_pSizeBar->setSliderPosition(static_cast<int>(std::min(std::max(width, height), double(kSizeBarMax))));
}

void CFontSettingDlg::DrawPreview(DeviceContext& dc, int width, int height)
{
    m_previewCount = 0;
    // Works on a copy, so the fixed sample size never reaches the record that OnOK applies.
    CTextAttr preview = m_attr;
    preview.m_Width = kPreviewSize;
    preview.m_Height = kPreviewSize;

    const int charset = g_Language.GetCharset(ChosenSlot());
    const std::string selection(m_text);
    // Reads 0 past the end, so an empty or one-byte selection fails the lead and trail byte tests
    // below and the built-in sample is used instead.
    const auto first
        = [&](size_t i) { return i < selection.size() ? static_cast<uint8_t>(selection[i]) : 0; };
    std::string sample;
    switch (charset) {
    case 0:
        sample = first(0) >= 0x21 && first(0) <= 0xA0 ? selection : std::string("Brantwell!");
        preview.m_Charset2 = 0;
        break;
    // This set and 136 leave the sample empty, so only the frame is drawn and the count stays 0.
    case 128: preview.m_Charset = 128; break;
    case 129:
        sample = first(0) >= 0xA0 && first(0) <= 0xC8 && first(1) >= 0xA0
            ? selection
            : Bytes({ 0xB8, 0xF0, 0xB5, 0xA5, 0xBA, 0xB8, 0xB5, 0xE4 });
        preview.m_Charset = 129;
        break;
    case kGbSymbolCharset:
        sample = first(0) >= 0xA1 && first(0) <= 0xAF && first(1) > 0xA0
            ? selection
            : Bytes({ 0xA3, 0xAC, 0xA1, 0xA2, 0xA1, 0xA3, 0xA3, 0xBA, 0xA3, 0xBB });
        preview.m_Charset = kGbSymbolCharset;
        break;
    case 134:
        // Four characters meaning "sample of text".
        sample = first(0) >= 0xB0 && first(1) > 0xA0
            ? selection
            : Bytes({ 0xCE, 0xC4, 0xD7, 0xD6, 0xD1, 0xF9, 0xB1, 0xBE });
        preview.m_Charset = 134;
        break;
    case 136: preview.m_Charset = 136; break;
    case 204:
        sample = !selection.empty()
            ? selection
            : Bytes({ 0xF4, 0xD4, 0xE8, 0xC8, 0xF1, 0xD1, 0xE2, 0xC2, 0xF3, 0xD3, 0xE0, 0xC0, 0xEF, 0xCF });
        preview.m_Charset2 = 204;
        break;
    case 222:
        // The built-in sample is used here even when text is selected.
        sample = Bytes(
            { 0xC8, 0xCB, 0xC3, 0xF1, 0xBD, 0xE2, 0xB7, 0xC5, 0xD6, 0xD0, 0xB9, 0xFA, 0xC4, 0xE0, 0xD3 });
        break;
    default:
        sample = !selection.empty() ? selection : Bytes({ 0xB8, 0xF0, 0xB5, 0xA5, 0xBA, 0xB8, 0xB5, 0xE4 });
        break;
    }

    const bool doubleByte = charset == 129 || charset == kGbSymbolCharset || charset == 134;
    std::vector<std::unique_ptr<CCharBox>> boxes;
    float x = 5;
    // The sample size plus the same margin of 5 that the line has on the left.
    const float y = 65;
    for (size_t i = 0; i < sample.size() && boxes.size() < kPreviewChars;) {
        uint16_t code = static_cast<uint8_t>(sample[i++]);
        if (doubleByte) {
            // Two bytes make one code, high byte first: 0xCE and 0xC4 give 0xCEC4. A lead byte at
            // the very end is completed with 0xA1.
            const uint8_t trail = i < sample.size() ? static_cast<uint8_t>(sample[i++]) : 0xA1;
            code = static_cast<uint16_t>(code * 256 + trail);
        }
        auto box = std::make_unique<CCharBox>(charset, code, preview);
        box->m_OriginX = x;
        box->m_OriginY = y;
        x += box->GetAdvance(0);
        boxes.push_back(std::move(box));
    }

    // A line of wide glyphs can run past the frame, so drawing is clipped to it until RemoveClip.
    dc.IntersectClipRect(0, 0, width, height);
    dc.Rectangle(0, 0, width, height);
    const CMatrix identity;
    for (auto& box : boxes)
        box->DrawPreview(dc, &identity, 0);
    dc.RemoveClip();
    // Counts the characters laid out, including those the clip cut off.
    m_previewCount = static_cast<int>(boxes.size());
}

void CFontSettingDlg::OnOK()
{
    CTextAttr attr = m_attr;
    attr.m_Width = static_cast<float>(Number(m_pSizeX));
    attr.m_Height = static_cast<float>(Number(m_pSizeY));
    attr.m_Angle = static_cast<float>(Number(m_pRotate));
    attr.m_CharGap = static_cast<float>(Number(m_pCharGap));
    attr.m_LineGap = static_cast<float>(Number(m_pLineGap));
    attr.m_SkewX = static_cast<float>(Number(m_pSkewX));
    attr.m_SkewY = static_cast<float>(Number(m_pSkewY));
    // The record keeps what was read even when OK is refused, as the dialog shows it.
    m_attr = attr;

    // Each refusal from here on returns before accept, so the dialog stays open, and before the
    // undo step begins, so none is left open.
    if (attr.m_Width <= 0) {
        ShowMessage(this, MSG_KIND_ERROR, "  FontSize<=0  ");
        return;
    }
    if (attr.m_Height <= 0) {
        ShowMessage(this, MSG_KIND_ERROR, "[FontHeight<=0]");
        return;
    }
    if (std::fabs(attr.m_SkewX) > kMaxSkew || std::fabs(attr.m_SkewY) > kMaxSkew) {
        ShowMessage(this, MSG_KIND_ERROR, " -60 < [Skew Angle] < 60");
        return;
    }
    const int code = ChosenFontCode();
    const int slot = ChosenSlot();
    if (code < 0 || slot < 0) {
        ShowMessage(this, MSG_KIND_ERROR, " Please Select a font type ");
        return;
    }
    const int type = (code >> 8) & 0x0F;
    attr.m_FontType[slot] = static_cast<uint8_t>(type);
    attr.m_FontCode = static_cast<uint16_t>(code);
    const int font = m_pFonts->currentRow();
    if (font < 0) {
        // Keeps the chosen type and code in the record although the font is still missing.
        m_attr = attr;
        ShowMessage(this, MSG_KIND_ERROR, " Please Select a font ");
        return;
    }
    attr.m_FontId[slot] = static_cast<uint16_t>(font);
    m_attr = attr;

    // Everything the writer changes falls between Begin and End and forms one undo step. No return
    // may be added between the two.
    CDesignViewServices* view = GetActiveDesignViewServices();
    if (view)
        view->GetUndoStack().BeginUndoStep();
    int applied = 0;
    if (view)
        applied = Writer() ? Writer()(view, attr, m_mask) : ApplyTextAttributes(view, attr, m_mask);
    // Both conditions matter. A writer that reports 0 for a dialog opened on selected text must
    // leave the defaults alone, and so must one that changed text although none was selected at
    // opening. Without an active view at either moment, the defaults are written.
    if (!applied && !m_bHasText) {
        // No text took the values: they become the defaults for new text.
        g_Profile.WriteFloat(kSystemParam, "FontAngle", attr.m_Angle);
        g_Profile.WriteFloat(kSystemParam, "FontSkewX", attr.m_SkewX);
        g_Profile.WriteFloat(kSystemParam, "FontSkewY", attr.m_SkewY);
        g_Profile.WriteFloat(kSystemParam, "LineGaps", attr.m_LineGap);
        g_Profile.WriteFloat(kSystemParam, "BoxGaps", attr.m_CharGap);
        // A size of 1 or less is not stored in the profile, which keeps its earlier value; 0.8
        // still becomes the default in memory through the assignment below.
        if (attr.m_Width > 1)
            g_Profile.WriteFloat(kSystemParam, "FontSizeX", attr.m_Width);
        if (attr.m_Height > 1)
            g_Profile.WriteFloat(kSystemParam, "FontSizeY", attr.m_Height);
        // Type and font are stored per language slot, so slot 2 writes to "Language2" and the
        // stored fonts of the other slots stay as they were.
        char section[32];
        std::snprintf(section, sizeof section, "Language%d", slot);
        g_ProgramIni.WriteInt(section, "DefaultType", type);
        g_ProgramIni.WriteInt(section, "DefaultID", font);
        g_DefaultTextAttr = attr;
    }
    if (view)
        view->GetUndoStack().EndUndoStep();
    accept();
}
