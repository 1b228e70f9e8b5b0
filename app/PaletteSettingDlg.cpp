/*
 * Runs a dialog that edits colour palettes on a working copy of the palette file and swaps that
 * copy in on Save. Opening makes the copy and fills the name list from g_PaletteManager; after
 * that the edits go through m_Manager, so g_PaletteManager stays as it was until Save reloads it.
 * Rows of the name list and of the colour list serve directly as palette and colour indexes in
 * m_Manager, so each handler changes the manager first and touches the lists only when that
 * worked. m_nShown holds the palette the handlers act on, whatever text is being typed in the name
 * field.
 */
#include "app/PaletteSettingDlg.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/DialogControls.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "resources/Resource.h"

using namespace dlg;

namespace {

constexpr int ColorCellSize = 25;

QPushButton* Button(QWidget* parent, int id, const char* text)
{
    auto* button = Control<QPushButton>(parent, id);
    button->setText(QString::fromLatin1(text));
    // Enter in the name field must not run a button.
    button->setAutoDefault(false);
    return button;
}

// Palette names are kept in the program's multi-byte code page; Qt shows Unicode.
QString NameToQString(const std::string& name)
{
    return QString::fromStdString(MultiByteToUtf8(0, name));
}

// The reverse of NameToQString, with the same code page 0. The manager's limit of 39 counts bytes
// of this converted text, not characters on screen.
std::string QStringToName(const QString& text)
{
    return Utf8ToMultiByte(0, text.toStdString());
}

// Pads to three digits, so index 7 gives "007"; a longer number is not cut.
QString IndexText(int index)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", index);
    return QString::fromLatin1(text);
}

// Keeps the trailing '/', so a file name can be appended directly: "a/b/PALETTE.INI" gives "a/b/".
// Without any '/', rfind returns npos, npos + 1 wraps to 0 and the result is empty.
std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// Each colour of the shown palette as a swatch framed navy when selected, white otherwise.
class ColorItemDelegate : public QStyledItemDelegate {
public:
    ColorItemDelegate(const CPaletteManager& manager, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_manager(manager)
    {
    }

    // Takes the colour from the manager by row number and ignores the item's text. A changed
    // colour therefore needs only a repaint, not a new item.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QRect swatch = option.rect.adjusted(2, 2, -2, -2);
        uint32_t color = m_manager.GetColor(index.row());
        painter->save();
        painter->fillRect(swatch, QColor(RedOf(color), GreenOf(color), BlueOf(color)));
        // The 3-pixel pen is centred on the outline. In a 25-pixel cell the swatch starts at 2 and
        // the outline runs at 2 and 23, so the frame covers 1 to 3 and 22 to 24 and stays inside
        // the cell.
        QPen pen(option.state & QStyle::State_Selected ? QColor(0, 0, 128) : QColor(255, 255, 255), 3);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(swatch);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(ColorCellSize, ColorCellSize);
    }

private:
    const CPaletteManager& m_manager;
};

} // namespace

CPaletteSettingDlg::CPaletteSettingDlg(QWidget* parent, bool makerMode)
    : QDialog(parent)
    , m_bMakerMode(makerMode)
{
    setObjectName(QString::number(IDD_PALETTE_SETTING));
    setWindowTitle(QStringLiteral("Palette Setting"));

    m_pTypes = Control<QComboBox>(this, IDC_PALETTE_TYPES);
    m_pTypes->setEditable(true);
    // Enter must not add the typed text as an item: a row without a palette in m_Manager would
    // break the match between rows and palette indexes.
    m_pTypes->setInsertPolicy(QComboBox::NoInsert);
    // The default completer would fill in an existing name while a new one is being typed.
    m_pTypes->setCompleter(nullptr);
    m_pColors = Control<QListWidget>(this, IDC_PALETTE_COLORS);
    m_pColors->setFlow(QListView::TopToBottom);
    m_pColors->setWrapping(true);
    m_pColors->setResizeMode(QListView::Adjust);
    m_pColors->setUniformItemSizes(true);
    m_pColors->setGridSize(QSize(ColorCellSize, ColorCellSize));
    m_pColors->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pColors->setItemDelegate(new ColorItemDelegate(m_Manager, m_pColors));
    m_pColors->setMinimumSize(10 * ColorCellSize, 8 * ColorCellSize);

    m_pColorAdd = Button(this, IDC_PALETTE_COLOR_ADD, "Add");
    m_pColorModify = Button(this, IDC_PALETTE_COLOR_MODIFY, "Modify");
    m_pColorDelete = Button(this, IDC_PALETTE_COLOR_DELETE, "Delete");
    m_pPaletteAdd = Button(this, IDC_PALETTE_ADD, "Add");
    m_pPaletteRename = Button(this, IDC_PALETTE_RENAME, "Rename");
    m_pPaletteDelete = Button(this, IDC_PALETTE_DELETE, "Delete");
    m_pSave = Button(this, 1, "Save");
    auto* cancel = Button(this, 2, "Cancel");

    // activated and textEdited fire only for the user's own actions. Code that calls
    // setCurrentIndex must therefore call ShowSelectedPalette itself.
    connect(m_pTypes, &QComboBox::activated, this, [this](int) { OnSelchangePaletteTypes(); });
    connect(
        m_pTypes->lineEdit(), &QLineEdit::textEdited, this, &CPaletteSettingDlg::OnEditchangePaletteTypes);
    connect(m_pColorAdd, &QPushButton::clicked, this, &CPaletteSettingDlg::OnAddColor);
    connect(m_pColorModify, &QPushButton::clicked, this, &CPaletteSettingDlg::OnModifyColor);
    connect(m_pColorDelete, &QPushButton::clicked, this, &CPaletteSettingDlg::OnDeleteColor);
    connect(m_pPaletteAdd, &QPushButton::clicked, this, &CPaletteSettingDlg::OnAddPalette);
    connect(m_pPaletteRename, &QPushButton::clicked, this, &CPaletteSettingDlg::OnRenamePalette);
    connect(m_pPaletteDelete, &QPushButton::clicked, this, &CPaletteSettingDlg::OnDeletePalette);
    connect(m_pSave, &QPushButton::clicked, this, &CPaletteSettingDlg::OnSave);
    connect(cancel, &QPushButton::clicked, this, &CPaletteSettingDlg::OnCancel);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("PaletteTypes:"), this));
    top->addWidget(m_pTypes, 1);
    auto* paletteButtons = new QHBoxLayout;
    paletteButtons->addWidget(m_pPaletteAdd);
    paletteButtons->addWidget(m_pPaletteRename);
    paletteButtons->addWidget(m_pPaletteDelete);
    auto* colorButtons = new QVBoxLayout;
    colorButtons->addWidget(m_pColorAdd);
    colorButtons->addWidget(m_pColorModify);
    colorButtons->addWidget(m_pColorDelete);
    colorButtons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_pColors, 1);
    middle->addLayout(colorButtons);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(paletteButtons);
    bottom->addStretch();
    bottom->addWidget(m_pSave);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(bottom);

    // Comes last because it fills the controls created above.
    OnInitDialog();
}

void CPaletteSettingDlg::OnInitDialog()
{
    // The working copy lies beside the file that g_PaletteManager reads, so Save replaces
    // exactly that file.
    m_strPaletteFile = g_PaletteManager.GetPath().empty()
        ? CPaletteManager::GetPaletteFolder() + "PALETTE.INI"
        : CIniFile(g_PaletteManager.GetPath()).GetPath();
    std::string folder = FolderOf(m_strPaletteFile);
    m_strWorkingFile = folder + "PALETTE.TMP";
    MakeFolders(folder);

    // A working copy left by a cancelled session must not stand in for a missing palette file.
    std::error_code ec;
    // copy_file without options refuses to overwrite, so an old working copy would also make the
    // copy below fail.
    std::filesystem::remove(m_strWorkingFile, ec);
    if (std::filesystem::exists(m_strPaletteFile, ec))
        std::filesystem::copy_file(m_strPaletteFile, m_strWorkingFile, ec);
    m_Manager.Open(m_strWorkingFile);

    m_pTypes->clear();
    std::string name;
    for (int i = 0; g_PaletteManager.GetPaletteName(i, name); ++i)
        m_pTypes->addItem(NameToQString(name));
    // With no current palette this is -1: nothing is selected, and ShowSelectedPalette then turns
    // the editing buttons off.
    m_pTypes->setCurrentIndex(g_PaletteManager.GetCurrentPalette());
    ShowSelectedPalette();
}

void CPaletteSettingDlg::OnSelchangePaletteTypes()
{
    ShowSelectedPalette();
}

// Brings buttons, manager and colour list in line with the selected row. Add and Rename start
// disabled because the field then shows a name already in the list; typing a new one enables them.
void CPaletteSettingDlg::ShowSelectedPalette()
{
    int index = m_pTypes->currentIndex();
    // Palette 0 is the program's own and stays as shipped outside maker mode.
    bool editable = index >= 1 || (index == 0 && m_bMakerMode);
    m_pPaletteAdd->setEnabled(false);
    m_pPaletteRename->setEnabled(false);
    m_pPaletteDelete->setEnabled(editable);
    m_pColorAdd->setEnabled(editable);
    m_pColorModify->setEnabled(editable);
    m_pColorDelete->setEnabled(editable);
    if (index >= 0)
        m_Manager.LoadPalette(index);
    m_nShown = index;
    FillColorList();
}

void CPaletteSettingDlg::FillColorList()
{
    m_pColors->clear();
    // LoadPalette does nothing for a palette that does not exist, leaving another one current. The
    // list then stays empty rather than showing that other palette's colours under this name.
    if (m_nShown < 0 || m_Manager.GetCurrentPalette() != m_nShown)
        return;
    for (int i = 0; i < m_Manager.GetColorCount(); ++i)
        m_pColors->addItem(IndexText(i));
}

// A list can have a current item that is not selected, so both are checked.
int CPaletteSettingDlg::SelectedColor() const
{
    QListWidgetItem* item = m_pColors->currentItem();
    return item && item->isSelected() ? m_pColors->row(item) : -1;
}

int CPaletteSettingDlg::FindPaletteName(const QString& name) const
{
    // The name list never told names apart by letter case.
    return m_pTypes->findText(name, Qt::MatchFixedString);
}

bool CPaletteSettingDlg::ChooseColor(ColorRef& color)
{
    QColor chosen = QColorDialog::getColor(Qt::white, this);
    if (!chosen.isValid())
        return false;
    // Packs red into the low byte: red 255, green 128, blue 0 gives 0x000080FF. On cancel the
    // caller's colour is left untouched.
    color = static_cast<ColorRef>(chosen.red()) | (static_cast<ColorRef>(chosen.green()) << 8)
        | (static_cast<ColorRef>(chosen.blue()) << 16);
    return true;
}

void CPaletteSettingDlg::OnAddColor()
{
    if (m_nShown < 0)
        return;
    ColorRef color = 0;
    if (!ChooseColor(color))
        return;
    // A new colour gets the index just past the last row: with 20 rows, 20 means new and a row
    // "020" is added, while 5 means the colour was already there and only row 5 is selected.
    int index = m_Manager.AddColor(color);
    if (index < 0)
        return;
    // A colour the palette holds already is shown where it is.
    if (index >= m_pColors->count())
        m_pColors->addItem(IndexText(index));
    m_pColors->setCurrentRow(index);
    m_pColors->setFocus();
    // After a colour edit the name field is locked, so the user can no longer switch palettes from
    // it; the other colour handlers do the same.
    m_pTypes->setEnabled(false);
}

void CPaletteSettingDlg::OnModifyColor()
{
    // No selection gives -1, which the test against the fixed colours below rejects as well.
    int index = SelectedColor();
    // The fixed colours cannot be kept in the file, so they are not offered for change.
    if (index < CPaletteManager::FixedColorCount)
        return;
    ColorRef color = 0;
    if (!ChooseColor(color))
        return;
    if (!m_Manager.SetColorAndSave(index, color))
        return;
    m_pColors->viewport()->update();
    m_pTypes->setEnabled(false);
}

void CPaletteSettingDlg::OnDeleteColor()
{
    int index = SelectedColor();
    if (index < 0 || !m_Manager.DeleteColor(index))
        return;
    // Rows carry only position numbers, so the last one goes whichever colour was deleted. With 20
    // colours, deleting 17 moves 18 and 19 down to 17 and 18, and row "019" disappears. takeItem
    // hands over ownership, hence the delete.
    delete m_pColors->takeItem(m_pColors->count() - 1);
    m_pColors->viewport()->update();
    m_pTypes->setEnabled(false);
}

// Add and Rename need a name not yet in the list. Rename also needs a shown palette other than
// palette 0.
void CPaletteSettingDlg::OnEditchangePaletteTypes(const QString& text)
{
    bool known = FindPaletteName(text) >= 0;
    m_pPaletteAdd->setEnabled(!known);
    if (m_nShown == 0) {
        m_pPaletteRename->setEnabled(false);
        m_pPaletteDelete->setEnabled(false);
    } else {
        m_pPaletteRename->setEnabled(m_nShown > 0 && !known);
    }
}

// AddPalette returns the new count, so with 3 names listed the new palette has index 3 and the
// result must be 4. Any other result leaves the list as it was.
void CPaletteSettingDlg::OnAddPalette()
{
    QString text = m_pTypes->currentText();
    int index = m_pTypes->count();
    // Also the first palette of an empty file goes to the file, not only to the list.
    if (m_Manager.AddPalette(QStringToName(text)) != index + 1)
        return;
    m_pTypes->addItem(text);
    m_pPaletteAdd->setEnabled(false);
    m_pPaletteRename->setEnabled(false);
    m_pTypes->setCurrentIndex(index);
    ShowSelectedPalette();
}

void CPaletteSettingDlg::OnRenamePalette()
{
    if (m_nShown < 0)
        return;
    QString text = m_pTypes->currentText();
    if (!m_Manager.RenamePalette(m_nShown, QStringToName(text)))
        return;
    // Renaming keeps the palette's index, so the colour list needs no refill.
    m_pTypes->setItemText(m_nShown, text);
    m_pPaletteRename->setEnabled(false);
    m_pPaletteAdd->setEnabled(false);
}

void CPaletteSettingDlg::OnDeletePalette()
{
    int index = m_nShown;
    if (index < 0 || !m_Manager.DeletePalette(index))
        return;
    m_pTypes->removeItem(index);
    m_pPaletteRename->setEnabled(false);
    m_pPaletteAdd->setEnabled(false);
    // Selects the palette that moved into the freed index, or the new last one. Of 5 palettes,
    // deleting 2 selects 2 and deleting 4 selects 3; deleting the only one gives -1.
    m_pTypes->setCurrentIndex(index < m_pTypes->count() ? index : m_pTypes->count() - 1);
    ShowSelectedPalette();
}

void CPaletteSettingDlg::OnSave()
{
    std::string folder = FolderOf(m_strPaletteFile);
    std::string old = folder + "PALETTE.OLD";
    std::error_code ec;
    // The copy below does not overwrite, so an earlier "PALETTE.OLD" has to go first.
    std::filesystem::remove(old, ec);
    // The previous file is copied, not moved, to "PALETTE.OLD", and the working copy then
    // replaces it in one rename: at no moment is there no palette file.
    bool ok = true;
    if (std::filesystem::exists(m_strPaletteFile, ec))
        ok = std::filesystem::copy_file(m_strPaletteFile, old, ec) && !ec;
    if (ok) {
        // Both files lie in the same folder, so the rename stays within one file system. A failed
        // backup skips this step, leaving the palette file and the working copy in place for
        // another Save.
        std::filesystem::rename(m_strWorkingFile, m_strPaletteFile, ec);
        ok = !ec;
    }
    if (!ok) {
        ShowMessageBox("Error", " Palette File Save Failed!\n" + ec.message(), MB_ICON_STOP);
        return;
    }

    if (g_PaletteManager.GetPath().empty())
        g_PaletteManager.Open(m_strPaletteFile);
    else
        g_PaletteManager.LoadIndex();
    // Runs after the names are read again and picks the palette set in the program's settings, not
    // the one shown in this dialog. If that index no longer exists, LoadPalette changes nothing.
    g_PaletteManager.LoadPalette(g_ProgramIni.GetInt("SystemParam", "PALETTETYPE", 0));
    accept();
}

void CPaletteSettingDlg::OnCancel()
{
    reject();
}
