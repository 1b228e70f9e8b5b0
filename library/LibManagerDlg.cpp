/*
 * Manages the mounted graph libraries: creates libraries and kinds, renames them, and copies,
 * deletes or shuffles symbols. The right side of the dialog shows a source (a font set or a
 * library), one of its kinds and its symbols; the tree on the left names the target that new kinds
 * and copied symbols go to. BuildTree fills both from the catalogue, and OnSelchangeSource and
 * then OnSelchangeKind refill the lists that depend on it. m_library is the shared reader for the
 * source side, while changes to a target go through a CGraphLib of their own.
 * AppendDrawingToGraphLib works without the dialog and stores the open drawing as one symbol in
 * the kind chosen in the panel.
 */
#include "library/LibManagerDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "library/GraphLibCatalog.h"
#include "library/GraphLibPanel.h"
#include "library/GraphLibPicker.h"
#include "model/GlyphSeg.h"
#include "model/GraphlibSeg.h"
#include "model/GroupSeg.h"
#include "model/OutlinePath.h"
#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/SharedPens.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"

using namespace graphlib;

namespace {

constexpr char kTitle[] = "LibManager";
constexpr int kItemHeight = 50;
constexpr int kColumnWidth = 65;
// The codec's symbols span this many units along their longer side.
constexpr float kSymbolExtent = 2047.0f;
// Chinese names are stored in the GB2312 page.
constexpr unsigned kChinesePage = 936;

// Passes the painting of each cell to the dialog, which knows the chosen source and kind. The
// dialog is also the delegate's parent, so the pointer stays valid as long as the delegate lives.
class SymbolItemDelegate : public QStyledItemDelegate {
public:
    explicit SymbolItemDelegate(CLibManagerDlg* dialog)
        : QStyledItemDelegate(dialog)
        , m_dialog(dialog)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_dialog->PaintSymbolItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return { kColumnWidth, kItemHeight };
    }

private:
    CLibManagerDlg* m_dialog;
};

std::string Upper(std::string text)
{
    // The character goes in as unsigned char because toupper is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A file of the folder whose name matches regardless of case: libraries are found so.
bool FileExistsFolded(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    // The exact name is tried first, which spares reading the folder. A folder that cannot be read
    // counts as one without the file, since ec ends the loop instead of an exception.
    if (std::filesystem::exists(folder + name, ec))
        return true;
    const std::string key = Upper(name);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (Upper(it->path().filename().string()) == key)
            return true;
    }
    return false;
}

std::string Chinese(const char* utf8)
{
    return Utf8ToMultiByte(kChinesePage, utf8);
}

// Copies at most N - 1 bytes into the zeroed field, so the stored name always ends in a NUL; a
// longer one is cut.
template <size_t N> void StoreName(std::array<char, N>& field, const std::string& text)
{
    field.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field.begin());
}

bool IsFontSource(int source)
{
    return source == kGraphlibSymbolFonts || source == kGraphlibWesternFonts;
}

} // namespace

CLibManagerDlg::CLibManagerDlg(QWidget* parent)
    : QDialog(parent)
    , m_random(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()))
{
    setObjectName(QStringLiteral("281"));
    setWindowTitle(QString::fromLatin1(kTitle));
    // Sets the number as the object name and returns the widget with its own type, so creating and
    // naming fit in one statement.
    auto named = [](auto* widget, int id) {
        widget->setObjectName(QString::number(id));
        return widget;
    };
    auto* layout = new QGridLayout(this);
    m_fileNames = named(new QComboBox(this), 1249);
    m_fileNames->setEditable(true);
    // A typed name must not enter the list by itself: OnNewLibrary takes the entries for existing
    // libraries and would then stop at the name just typed.
    m_fileNames->setInsertPolicy(QComboBox::NoInsert);
    // File names are typed in capitals, as the list shows them.
    connect(m_fileNames->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        QLineEdit* edit = m_fileNames->lineEdit();
        const int cursor = edit->cursorPosition();
        // setText moves the cursor to the end, so its place is kept and restored; otherwise typing
        // in the middle of a name would jump. It does not emit textEdited, so this handler does
        // not call itself.
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
    });
    auto* newLibrary = named(new QPushButton(QStringLiteral("New"), this), 1134);
    m_tree = named(new QTreeWidget(this), 1246);
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto* newKind = named(new QPushButton(QStringLiteral("New LibKind"), this), 1247);
    m_sources = named(new QComboBox(this), 1135);
    m_kinds = named(new QComboBox(this), 1252);
    m_symbols = named(new QListWidget(this), 32810);
    m_symbols->setFlow(QListView::TopToBottom);
    m_symbols->setWrapping(true);
    m_symbols->setResizeMode(QListView::Adjust);
    m_symbols->setUniformItemSizes(true);
    m_symbols->setGridSize(QSize(kColumnWidth, kItemHeight));
    m_symbols->setItemDelegate(new SymbolItemDelegate(this));
    m_symbols->setMinimumSize(5 * kColumnWidth, 4 * kItemHeight);
    auto* deleteGraph = named(new QPushButton(QStringLiteral("DeleteGraph"), this), 1262);
    m_appendKind = named(new QPushButton(QStringLiteral("AppendKind"), this), 1263);
    m_randomize = named(new QPushButton(QStringLiteral("Randomize"), this), 1265);
    auto* exit = named(new QPushButton(QStringLiteral("EXIT"), this), 2);

    layout->addWidget(new QLabel(QStringLiteral("File:"), this), 0, 0);
    layout->addWidget(m_fileNames, 0, 1);
    layout->addWidget(newLibrary, 0, 2);
    layout->addWidget(m_tree, 1, 0, 4, 2);
    layout->addWidget(newKind, 1, 2);
    layout->addWidget(m_sources, 0, 3);
    layout->addWidget(m_kinds, 0, 4);
    layout->addWidget(m_symbols, 1, 3, 4, 2);
    layout->addWidget(deleteGraph, 5, 3);
    layout->addWidget(m_appendKind, 5, 4);
    layout->addWidget(m_randomize, 5, 1);
    layout->addWidget(exit, 5, 2);

    connect(newLibrary, &QPushButton::clicked, this, [this] { OnNewLibrary(); });
    connect(newKind, &QPushButton::clicked, this, [this] { OnNewKind(); });
    connect(m_sources, &QComboBox::activated, this, [this] { OnSelchangeSource(); });
    connect(m_kinds, &QComboBox::activated, this, [this] { OnSelchangeKind(); });
    // itemChanged also comes when the program sets an item's text, icon or data, not just after an
    // edit by the user; m_building tells the two apart.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnEndLabelEdit(item); });
    connect(m_symbols, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkSymbol(); });
    connect(deleteGraph, &QPushButton::clicked, this, [this] { OnDeleteGraph(); });
    connect(m_appendKind, &QPushButton::clicked, this, [this] { OnAppendKind(); });
    connect(m_randomize, &QPushButton::clicked, this, [this] { OnRandomize(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills and reads the widgets made above.
    OnInitDialog();
}

CLibManagerDlg::~CLibManagerDlg() = default;

// setCurrentIndex does not emit activated, so the handler for the source is called directly. The
// buttons for appending a whole kind and for shuffling show only when g_MakerMode is set.
void CLibManagerDlg::OnInitDialog()
{
    BuildTree();
    m_sources->setCurrentIndex(0);
    OnSelchangeSource();
    m_appendKind->setVisible(g_MakerMode != 0);
    m_randomize->setVisible(g_MakerMode != 0);
}

void CLibManagerDlg::Message(const char* text)
{
    ShowMessageBox(kTitle, text);
}

// Rebuilds the source list, the file names and the tree from the catalogue. It leaves the kind
// list empty and the previous source forgotten, so callers choose a source and call
// OnSelchangeSource afterwards.
void CLibManagerDlg::BuildTree()
{
    // Filling the tree raises itemChanged; without this flag OnEndLabelEdit would write names back
    // to the library files while they are being listed.
    m_building = true;
    m_sources->clear();
    m_kinds->clear();
    m_fileNames->clear();
    m_tree->clear();
    // The two font sources come first and the libraries follow in catalogue order. Other methods
    // subtract kGraphlibFirstLibrary from the list index to get the catalogue index, so an entry
    // added here shifts them all.
    m_sources->addItem(QStringLiteral("Eng Graphlib"));
    m_sources->addItem(QStringLiteral("Eng Fonts"));
    g_GraphLibCatalog.EnsureMounted();
    const QIcon libraryIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon kindIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (size_t i = 0; i < g_GraphLibCatalog.Count(); ++i) {
        std::string name, fileName;
        g_GraphLibCatalog.GetLibName(i, name);
        g_GraphLibCatalog.GetLibFileName(i, fileName);
        m_sources->addItem(QString::fromStdString(name));
        auto* root = new QTreeWidgetItem(m_tree, { QString::fromStdString(name) });
        root->setIcon(0, libraryIcon);
        root->setData(0, kImageRole, kLibraryImage);
        // The catalogue index stays with the item, so GetTreeTarget and OnEndLabelEdit can find
        // the library without comparing names.
        root->setData(0, kDataRole, static_cast<int>(i));
        root->setFlags(root->flags() | Qt::ItemIsEditable);
        m_fileNames->addItem(QString::fromStdString(Upper(fileName)));
        // A library that does not open keeps its place in the tree and in the source list, without
        // kinds; leaving it out would shift the numbers of those after it.
        if (!g_GraphLibCatalog.OpenMounted(m_library, i))
            continue;
        for (size_t k = 0; k < m_library.Kinds().size(); ++k) {
            const std::string& kindName = m_library.Kinds()[k].Name;
            // The first kind without a name ends the list.
            if (kindName.empty())
                break;
            auto* item = new QTreeWidgetItem(root, { QString::fromStdString(kindName) });
            item->setIcon(0, kindIcon);
            item->setData(0, kImageRole, kKindImage);
            item->setData(0, kDataRole, static_cast<int>(k));
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
    // A combo box selects the first entry added to it when empty; this leaves the file name blank
    // for typing.
    m_fileNames->setCurrentIndex(-1);
    m_tree->expandAll();
    m_building = false;
}

void CLibManagerDlg::OnSelchangeSource()
{
    const int source = m_sources->currentIndex();
    if (source < 0)
        return;
    m_kinds->clear();
    m_symbols->clear();
    m_kinds->addItems(KindNames(source, m_library));
    // Index -1 stands for a source without kinds, which OnDeleteGraph and OnAppendKind test for.
    m_kinds->setCurrentIndex(m_kinds->count() > 0 ? 0 : -1);
    OnSelchangeKind();
}

// Lists the numbers a kind can have, whether or not a symbol stands behind each; the cells look up
// their symbols when painted. The number is the item's text. For a library it equals the row, but
// a font's row 0 is kFirstFontCode, so code that reads a symbol goes by the text.
void CLibManagerDlg::OnSelchangeKind()
{
    m_symbols->clear();
    const int source = m_sources->currentIndex();
    if (source < 0)
        return;
    // A library kind has no slot past 254, so the list offers none.
    const int first = source >= kGraphlibFirstLibrary ? 0 : kFirstFontCode;
    QStringList numbers;
    for (int n = first; n <= kLastNumber; ++n)
        numbers << QString::number(n);
    m_symbols->addItems(numbers);
    m_symbols->setCurrentRow(0);
}

// Draws the symbol into a picture the size of the cell, copies that to the list and writes the
// number over it. A number without a symbol still shows its background and number.
void CLibManagerDlg::PaintSymbolItem(QPainter& painter, const QRect& rect, int row, bool selected)
{
    QListWidgetItem* item = m_symbols->item(row);
    if (!item)
        return;
    Bitmap picture(rect.width(), rect.height(), selected ? 0x000080 : 0xFFFFFF);
    {
        // The inner block ends the device context's life before the painter reads the picture.
        DeviceContext dc(picture);
        dc.SelectPen(selected ? Pen { PS_SOLID, 1, 0xFFFFFF } : g_StockBlackPen);
        std::unique_ptr<COutlinePath> outline = SourceSymbol(item->text().toInt());
        if (outline)
            StrokeFitted(dc, *outline, 2, 0, rect.width() - 2, rect.height());
    }
    painter.drawImage(rect.topLeft(), picture.Image());
    painter.setPen(Qt::red);
    // drawText takes the baseline, so the font's ascent is added to put the top of the number 5
    // pixels below the cell's top.
    painter.drawText(rect.left() + 2, rect.top() + 5 + painter.fontMetrics().ascent(), item->text());
}

// Reads through the shared m_library from the source and kind now chosen; null when there is
// nothing to draw, which callers have to test.
std::unique_ptr<COutlinePath> CLibManagerDlg::SourceSymbol(int number)
{
    return SymbolOutline(m_sources->currentIndex(), m_kinds->currentIndex(), number, m_library);
}

// True once a tree item is selected, even if it is a library: kind is then -1, and callers that
// need a kind must test it as well. For the third kind under the first library the result is
// library 0, kind 2.
bool CLibManagerDlg::GetTreeTarget(int& library, int& kind) const
{
    library = -1;
    kind = -1;
    QTreeWidgetItem* item = m_tree->currentItem();
    // The tree can have a current item that is not selected; it does not count as a target.
    if (!item || !item->isSelected())
        return false;
    QTreeWidgetItem* root = item;
    while (root->parent() && root->data(0, kImageRole).toInt() != kLibraryImage)
        root = root->parent();
    library = root->data(0, kDataRole).toInt();
    if (item->data(0, kImageRole).toInt() == kKindImage)
        kind = item->data(0, kDataRole).toInt();
    return true;
}

// Writes an edited label to the library file: a root item renames the library, a child renames one
// kind. The item's stored numbers say which, so the text can be changed freely.
void CLibManagerDlg::OnEndLabelEdit(QTreeWidgetItem* item)
{
    if (m_building || !item)
        return;
    QTreeWidgetItem* root = item;
    while (root->parent())
        root = root->parent();
    const int library = root->data(0, kDataRole).toInt();
    const std::string name = item->text(0).toStdString();
    CGraphLib target;
    if (!g_GraphLibCatalog.OpenMounted(target, static_cast<size_t>(library)))
        return;
    // The catalogue keeps the old names until it is mounted again.
    const bool written = item->data(0, kImageRole).toInt() == kLibraryImage
        ? CGraphLib::SetName(target.Path(), name)
        : target.RenameKind(static_cast<uint16_t>(item->data(0, kDataRole).toInt()), name);
    if (!written)
        ShowMessageBox(kTitle, "The new name cannot be written to " + target.Path() + ".");
}

// Makes an empty library in the mount folder from the typed name. A name without a dot loses its
// trailing spaces, goes to capitals and gets the extension, so "mylib " becomes "MYLIB.LIB"; a
// name with a dot is taken as typed.
void CLibManagerDlg::OnNewLibrary()
{
    std::string name = m_fileNames->currentText().toStdString();
    if (name.find('.') == std::string::npos) {
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        // A name made of spaces has become empty here and must stay so, for the test below to
        // refuse it; with the extension added it would pass as ".LIB".
        if (!name.empty())
            name = Upper(name + ".LIB");
    }
    // Only a file of the MOUNTLIB folder itself: a typed folder could reach any file.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\\') != std::string::npos) {
        Message("Please type a plain file name!");
        return;
    }
    const QString typed = QString::fromStdString(name);
    for (int i = 0; i < m_fileNames->count(); ++i) {
        // The comparison is by beginning and ignores case: with ABC.LIB in the list, "ABC.L" stops
        // here too, without a message.
        if (m_fileNames->itemText(i).startsWith(typed, Qt::CaseInsensitive))
            return;
    }
    const std::string folder = CGraphLib::GetMountLibPath();
    // A new library never replaces a file, mounted or not.
    if (FileExistsFolded(folder, name)) {
        Message("This file already exists!");
        return;
    }
    const GraphLibHeader header = GraphLibHeader::MakeNew(Chinese("新图库"), "NewLib");
    if (!CGraphLib::WriteHeader(folder + name, header)) {
        // Saved at once, because building the message may call functions that change errno.
        const int error = errno;
        ShowMessageBox(kTitle, "The graph library " + folder + name + " cannot be written: " + std::strerror(error));
        return;
    }
    // The catalogue has to read the folder again before BuildTree lists it, or the new file would
    // not appear.
    g_GraphLibCatalog.Mount();
    BuildTree();
    m_sources->setCurrentIndex(0);
    OnSelchangeSource();
}

// Adds a kind to the library selected in the tree; a selected kind stands for the library it
// belongs to. A library that is not of the current version is left alone without a message.
void CLibManagerDlg::OnNewKind()
{
    int library = -1, kind = -1;
    if (!GetTreeTarget(library, kind)) {
        Message("Please select a Graphlib!");
        return;
    }
    CGraphLib target;
    if (!g_GraphLibCatalog.OpenMounted(target, static_cast<size_t>(library))
        || target.Header().Version != CGraphLib::kCurrentVersion)
        return;
    // The count before adding numbers the new kind: in a library with three kinds the names end in
    // 3.
    const std::string number = std::to_string(target.KindCount());
    GraphKindRecord record;
    StoreName(record.CName, Chinese("新类别") + number);
    StoreName(record.EName, "New Kind " + number);
    if (!target.AddKind(record)) {
        ShowMessageBox(kTitle, target.ErrorText().empty() ? "The new kind cannot be written." : target.ErrorText());
        return;
    }
    // BuildTree empties the source list, so the choice is remembered first and then limited to the
    // entries there are now.
    const int source = m_sources->currentIndex();
    BuildTree();
    m_sources->setCurrentIndex(std::min(source, m_sources->count() - 1));
    OnSelchangeSource();
}

// Copies the double-clicked symbol to the kind selected in the tree. The outline is read first, so
// a number without a symbol does nothing and asks for no target.
void CLibManagerDlg::OnDblclkSymbol()
{
    QListWidgetItem* item = m_symbols->currentItem();
    if (!item)
        return;
    std::unique_ptr<COutlinePath> outline = SourceSymbol(item->text().toInt());
    if (!outline)
        return;
    int library = -1, kind = -1;
    if (!GetTreeTarget(library, kind) || kind < 0) {
        Message("Please select a Graphlib type!");
        return;
    }
    // A separate object for the target, so that m_library can stay on the source; both may be the
    // same file.
    CGraphLib target;
    if (!g_GraphLibCatalog.OpenMounted(target, static_cast<size_t>(library))) {
        Message("Graphlib Open failed!");
        return;
    }
    if (target.AppendGlyph(static_cast<uint16_t>(kind), *outline))
        MessageBeep(0);
    else
        Message("Graph append failed!");
}

// Deletes from the source shown on the right, not from the tree's selection. With the fonts
// refused, the list starts at 0, so the row can serve as the symbol's number.
void CLibManagerDlg::OnDeleteGraph()
{
    const int source = m_sources->currentIndex();
    const int kind = m_kinds->currentIndex();
    const int row = m_symbols->currentRow();
    if (source < 0 || kind < 0 || row < 0) {
        Message("Please select a Graph first!");
        return;
    }
    if (IsFontSource(source)) {
        Message("Can't Delete Windows Glyph!");
        return;
    }
    // Opened again by index, because m_library is shared and may last have been used for another
    // library.
    if (!g_GraphLibCatalog.OpenMounted(m_library, static_cast<size_t>(source - kGraphlibFirstLibrary))) {
        Message("Graphlib Open failed!");
        return;
    }
    // DeleteGlyph refuses numbers past the table's last slot.
    if (row <= 0xFFFF && m_library.DeleteGlyph(static_cast<uint16_t>(kind), static_cast<uint16_t>(row)))
        MessageBeep(0);
    else
        Message("Graph Delete Failed!");
}

// Copies the symbols of the chosen source kind, in order, to the kind selected in the tree. It
// ends quietly at the first number without a symbol; after a failed append it stops with a
// message, and the symbols copied until then stay.
void CLibManagerDlg::OnAppendKind()
{
    const int source = m_sources->currentIndex();
    if (source < 0 || m_kinds->currentIndex() < 0) {
        Message("Select a Graph first!");
        return;
    }
    if (!IsFontSource(source)
        && !g_GraphLibCatalog.OpenMounted(m_library, static_cast<size_t>(source - kGraphlibFirstLibrary))) {
        Message("Graphlib Open failed!");
        return;
    }
    int library = -1, kind = -1;
    if (!GetTreeTarget(library, kind) || kind < 0) {
        Message("Please Selected a Graphlib Type!");
        return;
    }
    CGraphLib target;
    if (!g_GraphLibCatalog.OpenMounted(target, static_cast<size_t>(library))) {
        Message("Graphlib Open failed!");
        return;
    }
    for (int i = 0; i < m_symbols->count(); ++i) {
        // The number comes from the item's text, since a font's list does not start at 0.
        std::unique_ptr<COutlinePath> outline = SourceSymbol(m_symbols->item(i)->text().toInt());
        if (!outline)
            break;
        if (!target.AppendGlyph(static_cast<uint16_t>(kind), *outline)) {
            Message("Graph append failed!");
            break;
        }
    }
}

// Puts the symbols of a library kind into random order by rewriting its table; the entries move
// and the outlines behind them are not touched. Fonts have no such table and are refused by the
// test on source.
void CLibManagerDlg::OnRandomize()
{
    const int source = m_sources->currentIndex();
    const int kind = m_kinds->currentIndex();
    CGraphLib library;
    if (source < kGraphlibFirstLibrary
        || !g_GraphLibCatalog.OpenMounted(library, static_cast<size_t>(source - kGraphlibFirstLibrary))) {
        Message("Graphlib Open failed!");
        return;
    }
    GraphKindRecord record;
    if (kind < 0 || kind > 0xFFFF || !library.ReadKindRecord(static_cast<uint16_t>(kind), record))
        return;
    std::vector<uint32_t> old = library.ReadSymbolTable(static_cast<uint16_t>(kind));
    // The table holds 255 symbols whatever count a damaged kind claims.
    size_t n = std::min<size_t>(record.Count, old.size());
    std::vector<uint32_t> shuffled;
    shuffled.reserve(n);
    // Each round draws one of the remaining entries and removes it, so none is lost or doubled.
    // From a, b, c with draws 1, 1, 0 the result is b, c, a. n stays equal to the entries still to
    // be drawn and is at least 1 inside the loop, so the remainder is never taken by zero.
    for (; n >= 1; --n) {
        const size_t r = m_random() % n;
        shuffled.push_back(old[r]);
        old.erase(old.begin() + static_cast<std::ptrdiff_t>(r));
    }
    library.WriteSymbolTable(static_cast<uint16_t>(kind), shuffled);
    // The list shows the same numbers as before; repainting fetches the symbols that now stand
    // behind them.
    m_symbols->viewport()->update();
}

// Turns the whole drawing into one outline, scales it to the codec's range and appends it to the
// kind chosen in the graph library panel. The document's objects are converted to glyphs for this
// and gathered in a temporary group.
void AppendDrawingToGraphLib(CQUORVINXView& view)
{
    // The graph library tool is switched on just to reach its panel and read the selection, so
    // every way out has to bring the select tool back.
    auto selectTool = [&view] { view.OnCmdMsg(ID_TOOL_SELECT); };
    view.OnCmdMsg(ID_TOOL_GRAPHLIB);
    auto* frame = GetMainFrame();
    auto* panel = frame ? dynamic_cast<CGraphLibPanel*>(frame->PanelToolBar().GraphLibPanel()) : nullptr;
    // Without a panel these values stay, and the test on source further down leads to the failure
    // message.
    int source = -1, kind = -1, symbol = 0;
    if (panel)
        panel->GetSelection(source, kind, symbol);
    if (IsFontSource(source)) {
        selectTool();
        ShowMessageBox("QUORVINX", "Can't add in Window Fonts!");
        return;
    }
    CQUORVINXDoc* document = view.GetDocument();
    if (!document) {
        selectTool();
        return;
    }
    view.m_segTracker.HideHandles(nullptr);
    CGroupSeg group;
    CSegArray& segs = document->GetSegArray();
    for (int i = 0; i < segs.GetSize(); ++i) {
        if (CSeg* seg = segs.GetAt(i))
            group.AddChild(seg->ConvertToGlyph(-1));
    }
    // An empty drawing, or one whose objects gave no glyphs, ends without a message.
    if (group.GetChildCount() == 0) {
        selectTool();
        return;
    }
    std::unique_ptr<CGlyphSeg> glyph = group.ConvertToSingleGlyph(-1);
    std::unique_ptr<COutlinePath> outline;
    if (glyph) {
        const CFloatRect box = glyph->m_box;
        // The longer side sets one scale for both directions, which keeps the proportions; fabs
        // allows for a box whose edges are swapped.
        const float d = std::max(std::fabs(box.right - box.left), std::fabs(box.bottom - box.top));
        // The codec stores steps below 32768 from the origin: the drawing's corner goes there
        // first, wherever it lies on the page. A drawing without extent cannot be scaled.
        if (std::isfinite(d) && d > 0) {
            const float s = kSymbolExtent / d;
            const float left = std::min(box.left, box.right), top = std::min(box.top, box.bottom);
            // Scales and moves in one step. For a box from 100 to 300 across and 50 to 150 down, d
            // is 200 and s is 10.235: x = 100 goes to 0, x = 300 to 2047, and y = 150 to 1023.5.
            const CMatrix fit(s, 0, 0, s, -s * left, -s * top);
            outline = glyph->GetOutline(&fit, nullptr);
        }
    }
    glyph.reset();
    bool stored = false;
    // One flag covers all the ways to fail: no outline, no library or kind chosen, a library that
    // does not open, and a refused append. The upper limit on kind keeps the cast to 16 bits from
    // changing it.
    if (outline && source >= kGraphlibFirstLibrary && kind >= 0 && kind <= 0xFFFF) {
        CGraphLib library;
        if (g_GraphLibCatalog.OpenMounted(library, static_cast<size_t>(source - kGraphlibFirstLibrary)))
            stored = library.AppendGlyph(static_cast<uint16_t>(kind), *outline);
    }
    selectTool();
    if (!stored) {
        MessageBeep(0);
        ShowMessageBox("QUORVINX", "Graph Append failed!");
    }
}

namespace {

// Runs for each view given to it. The append command keeps the address of that view and must not
// be called after the view is gone; the manager command needs no view.
void AddLibManagerCommands(CQUORVINXView& view)
{
    CQUORVINXView* target = &view;
    view.AddExtensionCommand(ID_GRAPHLIB_MANAGER, [](int) {
        CLibManagerDlg dialog(QApplication::activeWindow());
        RunModalDialog(dialog);
    });
    view.AddExtensionCommand(ID_GRAPHLIB_APPEND, [target](int) { AppendDrawingToGraphLib(*target); });
}

} // namespace

void RegisterLibManager()
{
    AddViewCommandExtension(&AddLibManagerCommands);
}
