/*
 * Lists the palette, graph-library and font folders in a two-column tree and stores those the user
 * edits. The constructor builds the widgets, then fills m_rows and the tree in step, so a row
 * number in the tree is also an index into m_rows. A confirmed edit passes from the delegate to
 * OnEndLabelEdit, which completes the path and marks its row. The settings stay untouched until
 * OnOK writes the marked rows and has the application load the languages and fonts again.
 */
#include "app/PathSettingDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "app/PaletteManager.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXView.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "resources/DialogIds.h"
#include "text/Language.h"

namespace {

constexpr int kKindsColumnWidth = 150;

// Rows hold their text in the ANSI code page while the widgets need Unicode, so text goes through
// UTF-8 here and back again in FromQString.
QString ToQString(const std::string& text)
{
    return QString::fromStdString(MultiByteToUtf8(CP_ACP, text));
}

std::string FromQString(const QString& text)
{
    return Utf8ToMultiByte(CP_ACP, text.toStdString());
}

// Edits the path column in place; the dialog takes the edited text when the edit is confirmed
// (a cancelled edit never reaches it).
class PathDelegate : public QStyledItemDelegate {
public:
    PathDelegate(CPathSettingDlg* dialog, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_dialog(dialog)
    {
    }

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // AddRow makes the whole item editable, so refusing an editor here is what keeps the
        // "Kinds" column read-only.
        if (index.column() != 0)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // The model is not written here: OnEndLabelEdit sets the cell itself, because the path it
    // keeps may differ from the typed one.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QString text = line->text();
            m_dialog->OnEndLabelEdit(index.row(), &text);
        }
    }

private:
    CPathSettingDlg* m_dialog;
};

// The format must hold exactly one int conversion: "Language%d" with 3 gives "Language3". A result
// over 31 characters would be cut off.
std::string KeyName(const char* format, int value)
{
    char key[32];
    std::snprintf(key, sizeof key, format, value);
    return key;
}

} // namespace

CPathSettingDlg::CPathSettingDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD_PATH_SETTING));
    setWindowTitle(QStringLiteral("Path Setting"));

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QString::number(IDC_PATH_LIST));
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({ QStringLiteral("Path"), QStringLiteral("Kinds") });
    m_pList->setRootIsDecorated(false);
    m_pList->setItemsExpandable(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed);
    m_pList->setItemDelegate(new PathDelegate(this, m_pList));
    // "Path" takes the list's width less the fixed "Kinds" column.
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pList->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_pList->header()->resizeSection(1, kKindsColumnWidth);
    m_pList->setMinimumWidth(450);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(IDC_DIALOG_OK));
    // Without auto-default, Enter pressed while working in the list does not click a button and
    // close the dialog.
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("CANCLE"), this);
    cancel->setObjectName(QString::number(IDC_DIALOG_CANCEL));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CPathSettingDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addLayout(buttons);

    // Comes last because it clears and fills m_pList, which must exist by then.
    OnInitDialog();
}

// The tree item and the row are appended together, which keeps their indexes equal; OnEndLabelEdit
// relies on that.
void CPathSettingDlg::AddRow(Row row)
{
    auto* item = new QTreeWidgetItem(m_pList, { ToQString(row.path), ToQString(row.kinds) });
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_rows.push_back(std::move(row));
}

void CPathSettingDlg::OnInitDialog()
{
    m_bChanged = false;
    m_rows.clear();
    m_pList->clear();

    // A missing key shows the folder the program reads in its place.
    std::string palette = g_ProgramIni.ReadString("PATH", "PALETTE");
    if (palette.empty())
        palette = CPaletteManager::GetPaletteFolder();
    AddRow({ RowKind::Palette, palette, "Palette" });
    std::string library = g_ProgramIni.ReadString("PATH", "MOUNTLIB");
    if (library.empty())
        library = ProgramParentFolder() + "MOUNTLIB/";
    AddRow({ RowKind::GraphLibrary, library, "Graphlib" });

    // Finds the highest slot that has a name. With names in slots 0 and 3 only, last is 3 and the
    // next loop also visits 1 and 2; with no names it stays -1 and that loop does not run.
    int last = -1;
    std::string name;
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        if (g_Language.GetName(slot, name))
            last = slot;
    }
    for (int slot = 0; slot <= last; ++slot) {
        g_Language.GetName(slot, name);
        std::string path;
        int code = g_Language.GetTtfMountPath(slot, path);
        // A slot without a TrueType folder gets no row, whereas each mount below gets one even if
        // its path is empty.
        if (!path.empty())
            AddRow({ RowKind::TrueType, path, name + "TTF Fonts", code, slot });
        const int mounts = g_Language.GetMountCount(slot);
        for (int mount = 0; mount < mounts; ++mount) {
            std::string kinds;
            g_Language.GetMountFontName(slot, mount, kinds);
            code = g_Language.GetMountPath(slot, mount, path);
            AddRow({ RowKind::Mount, path, kinds, code, slot, mount });
        }
    }
}

// The separator added follows the path's own style: "D:\FONTS" gains a backslash, while "fonts" or
// a path mixing both kinds gains a slash.
void CPathSettingDlg::OnEndLabelEdit(int row, const QString* text)
{
    if (!text || row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    std::string path = FromQString(*text);
    // An emptied field is replaced first, since back() below needs a character to read.
    if (path.empty())
        path = ProgramParentFolder();
    // A folder ends in its separator, as every reader of these keys expects.
    if (path.back() != '/' && path.back() != '\\')
        path += path.find('\\') != std::string::npos && path.find('/') == std::string::npos ? '\\' : '/';
    m_rows[static_cast<size_t>(row)].path = path;
    // Set even when the confirmed text equals the old one, so OnOK writes that row too.
    m_rows[static_cast<size_t>(row)].edited = true;
    m_pList->topLevelItem(row)->setText(0, ToQString(path));
    m_bChanged = true;
}

void CPathSettingDlg::OnOK()
{
    if (m_bChanged) {
        // Only the edited folders are written: the others keep their stored text as it is.
        g_ProgramIni.BeginBatch();
        for (const Row& row : m_rows) {
            if (!row.edited)
                continue;
            // The first two kinds have fixed keys and leave slot and mount at -1; only the
            // language rows use those numbers.
            switch (row.kind) {
            case RowKind::Palette: g_ProgramIni.WriteString("PATH", "PALETTE", row.path); break;
            case RowKind::GraphLibrary: g_ProgramIni.WriteString("PATH", "MOUNTLIB", row.path); break;
            case RowKind::TrueType:
                g_ProgramIni.WriteString(KeyName("Language%d", row.slot), "TTFMountPath", row.path);
                break;
            case RowKind::Mount:
                // Slot 2 with mount 0 is written to section "Language2" under the key
                // "MountPath0".
                g_ProgramIni.WriteString(
                    KeyName("Language%d", row.slot), KeyName("MountPath%d", row.mount), row.path);
                break;
            }
        }
        // The batch ends before the reload because flag 2 makes InitSystem load the language table
        // from the settings again, then list and mount the fonts.
        g_ProgramIni.EndBatch();
        CQUORVINXApp::InitSystem(2, nullptr);
        if (CQUORVINXView* view = GetActiveDesignView())
            view->Invalidate(true);
    }
    accept();
}
