/*
 * Lists the fonts a document lacks and, for the selected one, the font types and fonts of its
 * character set that could replace it. Lines collected from the segments are parsed into list
 * items, and the items' data roles carry the state: the old font, the rows to show and the user's
 * choice. Picking a font stores the choice in the current item and moves on to the next one; OK
 * walks the items and replaces fonts in the segment array. List changes made by code run under
 * signal blockers, because the selection handlers would otherwise record choices nobody made.
 */
#include "text/FontChangeDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <charconv>
#include <cstdio>
#include <regex>
#include <vector>

#include "model/Seg.h"
#include "model/SegArray.h"
#include "platform/CodePage.h"
#include "platform/DialogControls.h"
#include "platform/DialogRunner.h"
#include "platform/MovableMemory.h"
#include "text/FontSettingDlg.h"
#include "text/Language.h"

using namespace dlg;

namespace {

// What an unavailable-font row keeps beside its text.
enum Role : int {
    ROLE_CHARSET = Qt::UserRole,
    ROLE_FONT_TYPE,
    ROLE_FONT_INDEX,
    ROLE_TYPE_ROW,
    ROLE_FONT_ROW,
    ROLE_NEW_FONT_TYPE, // the font type of the chosen type row, taken when it was chosen
    ROLE_CHOSEN, // the user picked a replacement
};

// The text is taken as bytes of the ANSI code page and goes through UTF-8, which is what
// QString::fromStdString expects.
QString ToQString(const std::string& text)
{
    return QString::fromStdString(MultiByteToUtf8(CP_ACP, text));
}

// The callers pass numbers matched by a regular expression, so parsing can fail only on overflow.
// from_chars then leaves the value alone and the result is 0.
int ToInt(const std::string& text)
{
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The font-type rows of one character set, each with its set and type as item data.
class TypeRows : public CStringListTarget {
public:
    explicit TypeRows(QComboBox* combo)
        : m_combo(combo)
    {
    }
    // The set and type are read from the end of the row: "Name-[134,3]" is stored with character
    // set 134 and font type 3. A row without that ending is dropped, since OnSelchangeFontType
    // needs both numbers to list its fonts.
    void AddString(const std::string& text) override
    {
        static const std::regex tail(R"(-\[(-?\d+),(-?\d+)\]\s*$)");
        std::smatch match;
        if (!std::regex_search(text, match, tail))
            return;
        m_combo->addItem(ToQString(text));
        const int row = m_combo->count() - 1;
        m_combo->setItemData(row, ToInt(match[1].str()), ROLE_CHARSET);
        m_combo->setItemData(row, ToInt(match[2].str()), ROLE_FONT_TYPE);
    }

private:
    QComboBox* m_combo;
};

} // namespace

// For "Song-[134,2,5]-{0,3}" the name is "Song", the character set 134, the font type 2, the font
// index 5, the type row 0 and the font row 3. When the line does not match, out is left untouched.
bool ParseUnavailableFontLine(const std::string& line, UnavailableFontLine& out)
{
    static const std::regex tail(R"(-\[(-?\d+),(-?\d+),(-?\d+)\]\s*-\{(-?\d+),(-?\d+)\}\s*$)");
    std::smatch match;
    if (!std::regex_search(line, match, tail))
        return false;
    std::string name = match.prefix().str();
    // If the name is nothing but spaces, find_last_not_of gives npos, npos + 1 wraps to 0 and the
    // whole name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    out.name = name;
    out.charset = ToInt(match[1].str());
    out.fontType = ToInt(match[2].str());
    out.fontIndex = ToInt(match[3].str());
    out.typeRow = ToInt(match[4].str());
    out.fontRow = ToInt(match[5].str());
    return true;
}

CFontChangeDlg::CFontChangeDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_FONT_CHANGE));
    setWindowTitle(QStringLiteral("FontChange"));

    m_pUnavailable = new QListWidget(this);
    m_pUnavailable->setObjectName(QString::number(IDC_UNAVAILABLE_FONTS));
    m_pUnavailable->setMinimumWidth(420);
    m_pTypes = new QComboBox(this);
    m_pTypes->setObjectName(QString::number(IDC_CHANGE_FONT_TYPES));
    m_pFonts = new QListWidget(this);
    m_pFonts->setObjectName(QString::number(IDC_CHANGE_FONTS));
    QPushButton* ok = nullptr;
    QHBoxLayout* buttons = OkCancel(this, &ok, QStringLiteral("Cancel"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("UnAvaiable Fonts"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Change to :"), this), 0, 2);
    grid->addWidget(m_pUnavailable, 1, 0, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("<=>"), this), 1, 1);
    grid->addWidget(m_pTypes, 1, 2);
    grid->addWidget(m_pFonts, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // currentRowChanged also fires when code changes the row, while activated fires only for a
    // choice by the user. That is why the two lists need blockers around clear and setCurrentRow.
    connect(m_pUnavailable, &QListWidget::currentRowChanged, this, [this] { OnSelchangeUnavailable(); });
    connect(m_pTypes, &QComboBox::activated, this, [this] { OnSelchangeFontType(); });
    connect(m_pFonts, &QListWidget::currentRowChanged, this, [this] { OnSelchangeFont(); });
    connect(ok, &QPushButton::clicked, this, &CFontChangeDlg::OnOK);
}

int CFontChangeDlg::DoModal()
{
    if (const int early = OnInitDialog())
        return early;
    return RunModalDialog(*this);
}

int CFontChangeDlg::OnInitDialog()
{
    if (!m_pFontTable || !m_pSegs)
        return -1;
    if (!FillUnavailableList())
        return QDialog::Accepted;
    {
        // The row is set silently and the handler is then called by hand, so the type and font
        // lists are filled once, whether or not the row really changed.
        const QSignalBlocker block(m_pUnavailable);
        m_pUnavailable->setCurrentRow(0);
    }
    OnSelchangeUnavailable();
    return 0;
}

bool CFontChangeDlg::FillUnavailableList()
{
    const QSignalBlocker block(m_pUnavailable);
    m_pUnavailable->clear();
    if (!m_pFontTable || !m_pSegs)
        return false;
    std::vector<std::string> lines;
    for (CSeg* seg : *m_pSegs) {
        if (seg && (seg->m_kind == SEG_TRANSFORM || seg->m_kind == SEG_GROUP || seg->m_kind == SEG_TEXT))
            seg->CollectFonts(m_pFontTable, lines);
    }
    for (const std::string& line : lines) {
        UnavailableFontLine parsed;
        if (!ParseUnavailableFontLine(line, parsed))
            continue;
        // Passing the list as parent appends the item to it and makes the list its owner.
        auto* item = new QListWidgetItem(ToQString(line), m_pUnavailable);
        item->setData(ROLE_CHARSET, parsed.charset);
        item->setData(ROLE_FONT_TYPE, parsed.fontType);
        item->setData(ROLE_FONT_INDEX, parsed.fontIndex);
        item->setData(ROLE_TYPE_ROW, parsed.typeRow);
        item->setData(ROLE_FONT_ROW, parsed.fontRow);
        // These two values mean "no choice yet". The line already supplies a type row and a font
        // row, so those alone cannot tell OnOK whether the user picked something.
        item->setData(ROLE_NEW_FONT_TYPE, -1);
        item->setData(ROLE_CHOSEN, false);
    }
    return m_pUnavailable->count() > 0;
}

void CFontChangeDlg::OnSelchangeUnavailable()
{
    const QListWidgetItem* entry = m_pUnavailable->currentItem();
    if (!entry)
        return;
    const int charset = entry->data(ROLE_CHARSET).toInt();
    {
        const QSignalBlocker block(m_pTypes);
        m_pTypes->clear();
        TypeRows rows(m_pTypes);
        g_Language.FillFontTypeListOfCharset(charset, rows);
        const int typeRow = entry->data(ROLE_TYPE_ROW).toInt();
        // The row comes from the item, not from this list, so it may lie outside it. With -1 no
        // type is selected and OnSelchangeFontType leaves the font list empty.
        m_pTypes->setCurrentIndex(typeRow >= 0 && typeRow < m_pTypes->count() ? typeRow : -1);
    }
    // The font list always follows the refilled type list.
    OnSelchangeFontType();
    // The blocker inside OnSelchangeFontType ended when it returned. Without a new one,
    // setCurrentRow would run OnSelchangeFont, which would record a choice and jump to the next
    // item.
    const QSignalBlocker block(m_pFonts);
    const int fontRow = entry->data(ROLE_FONT_ROW).toInt();
    m_pFonts->setCurrentRow(fontRow >= 0 && fontRow < m_pFonts->count() ? fontRow : -1);
}

void CFontChangeDlg::OnSelchangeFontType()
{
    // Emptying the list can change its current row, and the signal for that would reach
    // OnSelchangeFont as if the user had picked a font.
    const QSignalBlocker block(m_pFonts);
    m_pFonts->clear();
    const int row = m_pTypes->currentIndex();
    if (row < 0)
        return;
    const int charset = m_pTypes->itemData(row, ROLE_CHARSET).toInt();
    const int fontType = m_pTypes->itemData(row, ROLE_FONT_TYPE).toInt();
    for (const std::string& name : fontdlg::FontNamesOf(g_Language.GetLanguageIndex(charset), fontType))
        m_pFonts->addItem(QString::fromStdString(name));
}

void CFontChangeDlg::OnSelchangeFont()
{
    const int index = m_pUnavailable->currentRow();
    QListWidgetItem* entry = m_pUnavailable->currentItem();
    if (!entry)
        return;
    // With nothing selected the row is -1 and counts as 0; the test for existence below then
    // decides whether row 0 is really there.
    const int typeRow = std::max(m_pTypes->currentIndex(), 0);
    const int fontRow = std::max(m_pFonts->currentRow(), 0);
    // The choice is kept with the entry itself: its set's type list may not be the one shown
    // when OK reads it.
    const bool exists = typeRow < m_pTypes->count() && fontRow < m_pFonts->count();
    entry->setData(ROLE_TYPE_ROW, typeRow);
    entry->setData(ROLE_FONT_ROW, fontRow);
    entry->setData(ROLE_NEW_FONT_TYPE, exists ? m_pTypes->itemData(typeRow, ROLE_FONT_TYPE).toInt() : -1);
    entry->setData(ROLE_CHOSEN, exists);
    QString text = entry->text();
    // The item's text is kept in step with its data: after choosing type row 1 and font row 4, a
    // text ending in "{0,0}" ends in "{1,4}". The last brace is searched for, so one inside the
    // font's name does no harm.
    const qsizetype brace = text.lastIndexOf(QLatin1Char('{'));
    if (brace >= 0)
        text.truncate(brace);
    text += QStringLiteral("{%1,%2}").arg(typeRow).arg(fontRow);
    entry->setText(text);

    {
        const QSignalBlocker block(m_pTypes);
        m_pTypes->setCurrentIndex(typeRow < m_pTypes->count() ? typeRow : -1);
    }
    OnSelchangeFontType();
    if (index + 1 < m_pUnavailable->count()) {
        {
            const QSignalBlocker block(m_pUnavailable);
            m_pUnavailable->setCurrentRow(index + 1);
        }
        OnSelchangeUnavailable();
    } else {
        // The refill above dropped the font selection. On the last item there is no next one to
        // show, so the chosen row is selected again, silently, or this handler would call itself.
        const QSignalBlocker block(m_pFonts);
        m_pFonts->setCurrentRow(fontRow < m_pFonts->count() ? fontRow : -1);
    }
}

void CFontChangeDlg::OnOK()
{
    if (m_pSegs) {
        for (int i = 0; i < m_pUnavailable->count(); ++i) {
            const QListWidgetItem* entry = m_pUnavailable->item(i);
            // A font the user did not map stays as the document names it: the text keeps its
            // font for a machine that has it.
            const int newType = entry->data(ROLE_NEW_FONT_TYPE).toInt();
            if (!entry->data(ROLE_CHOSEN).toBool() || newType < 0)
                continue;
            const int charset = entry->data(ROLE_CHARSET).toInt();
            // A replacement stays within the character set, so the two codes differ in the font
            // type alone. ROLE_FONT_INDEX is the old font's index, while ROLE_FONT_ROW by now
            // holds the row of the new one.
            const int oldCode = MakeFontCode(charset, entry->data(ROLE_FONT_TYPE).toInt());
            const int newCode = MakeFontCode(charset, newType);
            m_pSegs->ReplaceFont(static_cast<uint16_t>(oldCode),
                static_cast<uint16_t>(entry->data(ROLE_FONT_INDEX).toInt()), static_cast<uint16_t>(newCode),
                static_cast<uint16_t>(entry->data(ROLE_FONT_ROW).toInt()));
        }
    }
    accept();
}

void RunFontChangeDialog(const MovableMemory& fontTable, CSegArray& segs)
{
    // The dialog only borrows the two addresses. It is modal and local, so both references outlive
    // it.
    CFontChangeDlg dialog(nullptr);
    dialog.SetFontTable(&fontTable);
    dialog.SetSegArray(&segs);
    dialog.DoModal();
}
