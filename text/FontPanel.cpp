/*
 * Lets the user pick a font type, a font and a size, and passes each choice on to the active
 * design view. The event handlers set the flags m_bApplyFont and m_bApplySize, call OnOK and clear
 * them again, so OnOK alone decides what is applied. It goes through the replaceable text
 * attribute access; when that reports no change, the choice becomes the program's default and is
 * stored in the settings. The visible type list and a hidden list of decimal font codes run row
 * for row in parallel, and code that changes the type must keep them so. UpdateFromSelection goes
 * the other way, from the view's text into the controls.
 */
#include "text/FontPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "model/DesignView.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "text/FontPreview.h"
#include "text/Language.h"
#include "text/TextAttrSelection.h"

namespace {

// The font code of the first outline-font group of GB2312, chosen when the panel opens.
constexpr int kFirstGbMountCode = 646;
// Rows the size list keeps before the oldest goes.
constexpr int kSizeListRows = 10;
// Characters of the size field that are read.
constexpr int kSizeTextLength = 20;

// Decimal text of a number. It serves both as the object name of a control and as the search text
// for a font code in the hidden code list, whose rows are decimal too.
QString Name(int id)
{
    return QString::number(id);
}

// Names from the font lists and the settings: system face names are UTF-8, names from the
// settings and font files are in the program's multi-byte page.
QString ToDisplay(const std::string& bytes)
{
    // Bytes that are not valid UTF-8 decode to replacement characters, and finding one is the test
    // that sends the name to the code page conversion. Plain ASCII names read the same either way.
    const QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return QString::fromStdString(MultiByteToUtf8(CP_ACP, bytes));
}

// Adapts a combo box to the string list target that g_Language.FillFontTypeCombos writes to, so
// that one call can fill the type list and the code list.
class ComboRows : public CStringListTarget {
public:
    explicit ComboRows(QComboBox* combo)
        : m_combo(combo)
    {
    }
    void AddString(const std::string& text) override { m_combo->addItem(ToDisplay(text)); }

private:
    QComboBox* m_combo;
};

// The font-name list tells the panel when it opens and closes.
class FontNameCombo : public QComboBox {
public:
    explicit FontNameCombo(QWidget* parent)
        : QComboBox(parent)
    {
    }
    void showPopup() override
    {
        // The base call comes first so that the list is already open when onDropDown runs;
        // OnDropdownFontName reads the list's position to place the preview beside it.
        QComboBox::showPopup();
        if (onDropDown)
            onDropDown();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (onCloseUp)
            onCloseUp();
    }
    std::function<void()> onDropDown;
    std::function<void()> onCloseUp;
};

// Leaves the drawing of each row to the panel, which knows the chosen font type. It keeps a
// reference to the panel, and its parent is the name list, a child of that panel.
class FontNameDelegate : public QStyledItemDelegate {
public:
    FontNameDelegate(const CFontPanel& panel, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_panel(panel)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_panel.DrawFontNameItem(
            *painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 20 pixels high; DrawFontNameItem derives the size of a system font's
        // sample from the row height.
        size.setHeight(std::max(size.height(), 20));
        return size;
    }

private:
    const CFontPanel& m_panel;
};

// The catalogue and group holding the fonts of a font type.
const CFontCatalog* CatalogOf(int fontType, int& group)
{
    // Types from FONT_TYPE_CFT upwards share one catalogue and differ only in the group:
    // FONT_TYPE_CFT + 2 gives that catalogue with group 2. Lower types have a catalogue each and
    // use group 0.
    group = fontType >= FONT_TYPE_CFT ? fontType - FONT_TYPE_CFT : 0;
    return GetRegisteredFontCatalog(std::min(fontType, static_cast<int>(FONT_TYPE_CFT)));
}

// The text of the size field as a number, or NaN when it holds none.
double ParseSize(const QString& text)
{
    std::string bytes = text.left(kSizeTextLength).trimmed().toStdString();
    // from_chars does not accept a leading plus sign, so one is removed: "+5" reads as 5.
    if (!bytes.empty() && bytes.front() == '+')
        bytes.erase(0, 1);
    double value = 0;
    const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    // Empty text, text without a leading number and a value out of range for a double all give
    // NaN. Reading stops at the first character that does not fit, so "12mm" gives 12, and the
    // decimal sign is a point whatever the locale.
    if (result.ec != std::errc() || result.ptr == bytes.data())
        return std::nan("");
    return value;
}

// The finite test is needed because from_chars also accepts "inf" and "nan", and ParseSize itself
// reports a failure as NaN.
bool IsValidSize(double value)
{
    return std::isfinite(value) && value > 0 && value <= CFontPanel::kMaxTextSize;
}

// The panel has one field for two measures, so it shows the larger: width 5 and height 7 show as
// 7. A new size applied in OnOK sets both to the same value.
float LargerSize(const CTextAttr& attr)
{
    return std::max(attr.m_Width, attr.m_Height);
}

CTextAttrAccess g_ProgramAccess;
// The access used by UpdateFromSelection and OnOK. It is never null: SetTextAttrAccess puts the
// program's own object back when given null.
CTextAttrAccess* g_pAccess = &g_ProgramAccess;

} // namespace

int CTextAttrAccess::Read(CViewServices* view, CTextAttr& attr)
{
    return GetSelectionTextAttributes(view, nullptr, attr, 0);
}

// OnOK takes a result of 1 as "the text was changed"; with any other result it stores the choice
// as the default instead.
int CTextAttrAccess::Apply(CViewServices* view, const CTextAttr& attr, uint32_t what)
{
    return ApplyTextAttributes(view, attr, what);
}

// Replaces the access for all panels, as the pointer is shared by the whole file. The object is
// not owned, so it must live until another one, or null, is set.
void CFontPanel::SetTextAttrAccess(CTextAttrAccess* access)
{
    g_pAccess = access ? access : &g_ProgramAccess;
}

// Builds the controls, connects them and only then fills them through OnInitDialog, which needs
// all of them to exist. Filling applies nothing, because the activated and textEdited signals come
// from the user's actions and not from calls such as setCurrentIndex or setEditText.
CFontPanel::CFontPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(Name(kTemplateId));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    m_pFontType = new QComboBox(this);
    m_pFontType->setObjectName(Name(IDC_FONT_TYPE));
    m_pFontType->setToolTip(tr("Font type"));
    m_pFontType->setStatusTip(tr("Font type"));
    m_pFontType->setFixedWidth(96);
    row->addWidget(m_pFontType);

    // Holds the font code of each row of the type list as decimal text. It is never shown;
    // FontCodeAt reads it by the row of the type list.
    m_pFontCode = new QComboBox(this);
    m_pFontCode->setObjectName(Name(IDC_FONT_CODE));
    m_pFontCode->hide();

    auto* names = new FontNameCombo(this);
    names->setObjectName(Name(IDC_FONT_NAME));
    names->setItemDelegate(new FontNameDelegate(*this, names));
    names->onDropDown = [this] { OnDropdownFontName(); };
    names->onCloseUp = [this] { OnCloseupFontName(); };
    m_pFontName = names;
    row->addWidget(m_pFontName, 1);

    m_pSize = new QComboBox(this);
    m_pSize->setObjectName(Name(IDC_FONT_SIZE));
    m_pSize->setEditable(true);
    // Keeps the combo box from adding typed text to its list by itself; OnOK inserts a size only
    // after checking it.
    m_pSize->setInsertPolicy(QComboBox::NoInsert);
    m_pSize->setToolTip(tr("font size"));
    m_pSize->setStatusTip(tr("Font size(unit:mm)"));
    m_pSize->setFixedWidth(64);
    // The line edit hands its focus to the combo box, so keys and focus changes from the window
    // reach the box, which passes them on to the line edit past any filter: watch both.
    m_pSize->installEventFilter(this);
    m_pSize->lineEdit()->installEventFilter(this);
    row->addWidget(m_pSize);

    auto* spin = new QSpinBox(this);
    spin->setObjectName(Name(IDC_FONT_SIZE_SPIN));
    spin->setFixedWidth(18);
    spin->setFocusPolicy(Qt::NoFocus);
    row->addWidget(spin);

    // The default button, so that Enter applies, and its partner; neither is shown.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(Name(1));
    ok->hide();
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(Name(2));
    cancel->hide();

    connect(m_pFontType, &QComboBox::activated, this, [this] { OnSelchangeFontType(); });
    connect(m_pFontName, &QComboBox::activated, this, [this] { OnSelchangeFontName(); });
    connect(m_pFontName, &QComboBox::highlighted, this, [this](int row) { OnHighlightFontName(row); });
    connect(m_pSize, &QComboBox::activated, this, [this] { OnSelchangeSize(); });
    connect(m_pSize->lineEdit(), &QLineEdit::textEdited, this, [this] { OnEditchangeSize(); });

    setFixedSize(320, 24);
    OnInitDialog();
}

// The child widgets are deleted by the base class destructor, after this class's members are gone,
// while the connections to the panel would still stand. So callbacks, event filters and
// connections are all cut here first.
CFontPanel::~CFontPanel()
{
    // Closing the window hides the lists, and they tell whoever listens: not a panel that is
    // half gone.
    if (auto* names = dynamic_cast<FontNameCombo*>(m_pFontName)) {
        names->onDropDown = nullptr;
        names->onCloseUp = nullptr;
    }
    m_pSize->removeEventFilter(this);
    m_pSize->lineEdit()->removeEventFilter(this);
    for (QObject* sender : { static_cast<QObject*>(m_pFontType), static_cast<QObject*>(m_pFontName),
             static_cast<QObject*>(m_pSize), static_cast<QObject*>(m_pSize->lineEdit()) })
        sender->disconnect(this);
}

void CFontPanel::OnInitDialog()
{
    m_pPreview = new CFontPreview(this);
    m_pFontName->view()->setMinimumWidth(120);
    m_pFontType->view()->setMinimumWidth(120);

    // The defaults must be in place before OnSelchangeFontType runs below, as it selects the font
    // whose id m_Attr holds for the language.
    m_Attr = g_DefaultTextAttr;
    ComboRows names(m_pFontType);
    ComboRows codes(m_pFontCode);
    g_Language.FillFontTypeCombos(names, codes);

    // 646 is 2 * 256 + 134, so this row has type 2 and character set 134.
    int row = m_pFontCode->findText(Name(kFirstGbMountCode));
    // Without that group the panel opens on the default font's type, so that a size can be
    // applied before a type is chosen.
    if (row < 0)
        row = m_pFontCode->findText(Name(g_DefaultTextAttr.m_FontCode & 0x0FFF));
    if (row >= 0) {
        m_pFontCode->setCurrentIndex(row);
        m_pFontType->setCurrentIndex(row);
        OnSelchangeFontType();
    }
    // Also sets m_validSize, so that a first entry that is refused has a size to go back to.
    ShowSize(QString::number(LargerSize(m_Attr), 'f', 0));
}

// The font code of a row, or -1 when the row is out of range, as with an empty list, or its text
// is not a number. Callers must test for -1 before splitting the code.
int CFontPanel::FontCodeAt(int row) const
{
    if (row < 0 || row >= m_pFontCode->count())
        return -1;
    bool ok = false;
    const int code = m_pFontCode->itemText(row).toInt(&ok);
    return ok ? code : -1;
}

// Refills the font list for the chosen type and selects the font that m_Attr holds for that
// language. The low byte of the code is the character set and the next four bits are the type: 646
// gives 134 and 2. A row without a code leaves the font list empty.
void CFontPanel::OnSelchangeFontType()
{
    m_pFontName->clear();
    const int row = m_pFontType->currentIndex();
    m_pFontCode->setCurrentIndex(row);
    const int code = FontCodeAt(row);
    if (code < 0)
        return;
    m_Charset = static_cast<uint8_t>(code & 0xFF);
    const int fontType = (code >> 8) & 0x0F;
    const int language = g_Language.GetLanguageIndex(m_Charset);

    // Two default character sets are kept side by side: the first four values replace m_Charset
    // and the second group m_Charset2, each leaving the other alone. A value not listed changes
    // neither.
    switch (m_Charset) {
    case 128:
    case 129:
    case 134:
    case 136: g_DefaultTextAttr.m_Charset = m_Charset; break;
    case 0:
    case 1:
    case 2:
    case 77:
    case 161:
    case 162:
    case 186:
    case 204:
    case 238:
    case 255: g_DefaultTextAttr.m_Charset2 = m_Charset; break;
    default: break;
    }

    int group = 0;
    const CFontCatalog* catalog = CatalogOf(fontType, group);
    // A missing catalogue or a character set without a language counts as no fonts. The test of
    // count further down thus also guards the indexing by language.
    const int count = catalog && language >= 0 ? catalog->GetFontCount(language, group) : 0;
    for (int id = 0; id < count; ++id) {
        std::string name;
        // The id travels as the row's data because fonts without a name are skipped, so row and id
        // can differ: with ids 0, 1 and 2 and no name for 1, row 1 holds id 2. Code that needs the
        // id must read the data, not the row.
        if (catalog->GetFontName(language, group, id, name) && !name.empty())
            m_pFontName->addItem(ToDisplay(name), id);
    }
    if (count > 0) {
        m_Attr.m_FontType[language] = static_cast<uint8_t>(fontType);
        // findData gives -1 when the id is not in this list, which leaves no font selected; OnOK
        // then beeps and does nothing.
        m_pFontName->setCurrentIndex(m_pFontName->findData(static_cast<int>(m_Attr.m_FontId[language])));
    }
    FocusDesignView();
}

// Shows the font and size of the view's text. m_Attr starts from the defaults and is then read
// over, and this must precede OnSelchangeFontType, which takes the font id from it. When the type
// list has no row for the code, the controls keep what they showed.
void CFontPanel::UpdateFromSelection(CViewServices* view)
{
    m_Attr = g_DefaultTextAttr;
    g_pAccess->Read(view, m_Attr);
    // The font shown is the one of the language of the text's character set.
    int slot = g_Language.GetLanguageIndex(m_Attr.m_FontCode & 0xFF);
    if (slot < 0)
        slot = 0;
    // The mask keeps the type and character set, the twelve bits the rows of the code list are
    // searched by.
    const int row = m_pFontCode->findText(Name(m_Attr.m_FontCode & 0x0FFF));
    if (row < 0)
        return;
    m_pFontType->setCurrentIndex(row);
    OnSelchangeFontType();
    m_pFontName->setCurrentIndex(m_pFontName->findData(static_cast<int>(m_Attr.m_FontId[slot])));
    ShowSize(QString::number(LargerSize(m_Attr), 'f', 2));
}

// Applies what the two flags ask for. It needs a selected font row even for a size alone. With
// neither flag set it changes nothing and just returns the focus to the view, which is what Enter
// does on a size that was not edited.
void CFontPanel::OnOK()
{
    const int row = m_pFontName->currentIndex();
    if (row < 0) {
        MessageBeep(0);
        return;
    }
    const int fontId = m_pFontName->itemData(row).toInt();
    int fontCode = -1;
    int language = -1;
    if (m_bApplyFont) {
        fontCode = FontCodeAt(m_pFontType->currentIndex());
        if (fontCode >= 0) {
            m_Attr.m_FontCode = static_cast<uint16_t>(fontCode);
            language = g_Language.GetLanguageIndex(fontCode & 0xFF);
            if (language >= 0) {
                m_Attr.m_FontId[language] = static_cast<uint16_t>(fontId);
                m_Attr.m_FontType[language] = static_cast<uint8_t>((fontCode >> 8) & 0x0F);
            }
        }
    }
    // The size typed, 0 when none is taken.
    double size = 0;
    if (m_bApplySize) {
        const QString text = m_pSize->currentText().left(kSizeTextLength);
        size = ParseSize(text);
        if (!IsValidSize(size)) {
            // Not a size: the field shows again what it held, and nothing changes.
            size = 0;
            // Since this does not count as typing, m_bSizeEdited stays clear and leaving the field
            // does not report the same entry again.
            ShowSize(m_validSize);
            char message[96];
            std::snprintf(message, sizeof message, "The size must be a number above 0 and at most %.0f mm.",
                CFontPanel::kMaxTextSize);
            ShowMessageBox("QUORVINX", message, MB_ICON_WARNING);
        } else {
            m_validSize = text;
            if (size != std::trunc(LargerSize(m_Attr))) {
                m_Attr.m_Width = m_Attr.m_Height = static_cast<float>(size);
                if (m_pSize->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
                    if (m_pSize->count() > kSizeListRows - 1)
                        m_pSize->removeItem(kSizeListRows);
                    m_pSize->insertItem(0, text);
                    m_pSize->setEditText(text);
                }
            }
        }
    }

    CDesignViewServices* view = GetActiveDesignViewServices();
    // Without an active view the method ends here, so neither the defaults nor the stored settings
    // change.
    if (!view)
        return;
    // A refused size has been reset to 0, so its bit stays out and a wrong entry never reaches the
    // selection.
    const uint32_t what
        = (size > 0 ? uint32_t { TEXT_ATTR_SIZE } : 0u) | (m_bApplyFont ? uint32_t { TEXT_ATTR_FONT } : 0u);
    // Nothing asked for: the selection is left alone. The change is one step to undo.
    if (what != 0) {
        CUndoStack& undo = view->GetUndoStack();
        undo.BeginUndoStep();
        const int changed = g_pAccess->Apply(view, m_Attr, what);
        undo.EndUndoStep();
        // Text was changed, so the defaults stay as they are; they take the new values only when
        // the access reports something other than 1.
        if (changed == 1) {
            FocusDesignView();
            return;
        }
    }
    if (size > 0) {
        if (size != std::trunc(LargerSize(g_DefaultTextAttr)))
            g_DefaultTextAttr.m_Width = g_DefaultTextAttr.m_Height = static_cast<float>(size);
        g_Profile.WriteFloat("SystemParam", "FontSizeX", static_cast<float>(size));
        g_Profile.WriteFloat("SystemParam", "FontSizeY", static_cast<float>(size));
    }
    if (m_bApplyFont && language >= 0) {
        const auto fontType = static_cast<uint8_t>((fontCode >> 8) & 0x0F);
        g_DefaultTextAttr.m_FontType[language] = m_Attr.m_FontType[language] = fontType;
        g_DefaultTextAttr.m_FontId[language] = m_Attr.m_FontId[language] = static_cast<uint16_t>(fontId);
        // The default font is stored per language, for example in section "Language0" for index 0,
        // as a type and an id, which together name the font.
        const std::string section = "Language" + std::to_string(language);
        g_ProgramIni.WriteInt(section, "DefaultType", fontType);
        g_ProgramIni.WriteInt(section, "DefaultID", fontId);
    }
    FocusDesignView();
}

// The flag is set only for the duration of the call. Left set, it would make a later size change
// apply the font as well.
void CFontPanel::OnSelchangeFontName()
{
    m_bApplySize = 0;
    m_bApplyFont = 1;
    OnOK();
    m_bApplyFont = 0;
}

void CFontPanel::OnEditchangeSize()
{
    m_bSizeEdited = 1;
}

// Applies a typed size when the field is left or Enter is pressed, and does nothing if the user
// has not typed since the last time.
void CFontPanel::OnKillfocusSize()
{
    if (!m_bSizeEdited)
        return;
    // Taken once: Enter applies and then moves the focus away, which must not apply it again.
    m_bSizeEdited = 0;
    m_bApplySize = 1;
    m_bApplyFont = 0;
    OnOK();
    m_bApplySize = 0;
}

void CFontPanel::OnSelchangeSize()
{
    const int row = m_pSize->currentIndex();
    // The chosen row's text goes into the edit field first, because OnOK reads the size from
    // there.
    if (row >= 0)
        m_pSize->setEditText(m_pSize->itemText(row));
    m_bApplySize = 1;
    m_bApplyFont = 0;
    OnOK();
    m_bApplySize = 0;
    m_bSizeEdited = 0;
}

void CFontPanel::OnDropdownFontName()
{
    if (!m_pPreview)
        m_pPreview = new CFontPreview(this);
    // Beside the open list, its top level with the list's top.
    const QWidget* list = m_pFontName->view()->window();
    const QPoint comboTop = m_pFontName->mapToGlobal(QPoint(0, 0));
    // right() is the last column inside the list, so one more is the first free one: a list at 100
    // that is 150 wide ends at 249 and the preview starts at 250. If the list is not visible, the
    // right edge of the combo box is used.
    const int right
        = list && list->isVisible() ? list->geometry().right() + 1 : comboTop.x() + m_pFontName->width();
    m_pPreview->move(right, comboTop.y() + height());
    m_pPreview->show();
    m_pPreview->raise();
    // Shows the current font at once, since the highlighted signal comes only when the highlight
    // moves.
    OnHighlightFontName(m_pFontName->currentIndex());
}

void CFontPanel::OnCloseupFontName()
{
    if (m_pPreview)
        m_pPreview->hide();
}

// Redraws the preview in the font of the given row without applying it to any text. The type comes
// from the type list and the id from the row's data; a row out of range, such as -1 for no
// selection, leaves the preview as it was.
void CFontPanel::OnHighlightFontName(int row)
{
    if (!m_pPreview || row < 0 || row >= m_pFontName->count())
        return;
    const int code = FontCodeAt(m_pFontType->currentIndex());
    if (code < 0)
        return;
    // The sample follows the highlight while the list is open.
    m_Attr.m_FontCode = static_cast<uint16_t>(code);
    const int charset = code & 0xFF;
    CTextAttr& sample = m_pPreview->Attr();
    sample.SetCharset(charset);
    const int language = g_Language.GetLanguageIndex(charset);
    if (language >= 0) {
        sample.m_FontType[language] = static_cast<uint8_t>((code >> 8) & 0x0F);
        sample.m_FontId[language] = static_cast<uint16_t>(m_pFontName->itemData(row).toInt());
    }
    m_pPreview->m_Charset = static_cast<uint8_t>(charset);
    m_pPreview->m_Sample = 0;
    m_pPreview->Redraw();
}

// Paints the whole row itself, background included, so the selection colours are set here too.
// save and restore keep the font and pen from carrying over to the next row.
void CFontPanel::DrawFontNameItem(QPainter& painter, const QRect& rect, int row, bool selected) const
{
    painter.save();
    painter.fillRect(rect, selected ? QColor(0, 0, 128) : QColor(Qt::white));
    const QString text = m_pFontName->itemText(row);
    QFont font = painter.font();
    // A system font shows its name in its own face.
    const int code = FontCodeAt(m_pFontType->currentIndex());
    if (code >= 0 && ((code >> 8) & 0x0F) == FONT_TYPE_WIN) {
        font.setFamily(text);
        // Leaves 6 pixels of the row free but never goes below 8: a row of 20 gives a 14 pixel
        // font.
        font.setPixelSize(std::max(rect.height() - 6, 8));
    }
    painter.setFont(font);
    painter.setPen(selected ? Qt::white : Qt::black);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(rect.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.restore();
}

// Sets the field and the text that OnOK falls back to together, so a refused entry returns to the
// size last shown or accepted.
void CFontPanel::ShowSize(const QString& text)
{
    m_validSize = text;
    m_pSize->setEditText(text);
}

void CFontPanel::FocusDesignView()
{
    // The services interface is cast across to the widget behind it; with no active view, or one
    // that is not a widget, the focus stays where it is.
    if (auto* window = dynamic_cast<QWidget*>(GetActiveDesignViewServices()))
        window->setFocus();
}

// Watches the size field for the two ways of finishing an entry, leaving it and pressing Enter. A
// focus loss to a popup is not counted, so opening the size list does not apply half-typed text.
// The combo box and its line edit may both report the same loss; the cleared edit flag makes the
// second one harmless.
bool CFontPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pSize || watched == m_pSize->lineEdit()) {
        if (event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            OnKillfocusSize();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter takes a typed size as leaving the field does.
                if (m_bSizeEdited)
                    OnKillfocusSize();
                else
                    OnOK();
                // The key is used up here, so neither the combo box nor its line edit acts on
                // Enter a second time.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
