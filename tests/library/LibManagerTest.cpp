#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/PanelToolBar.h"
#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/GraphLibCatalog.h"
#include "library/GraphLibCatalogFixture.h"
#include "library/GraphLibPanel.h"
#include "library/GraphLibPicker.h"
#include "library/LibManagerDlg.h"
#include "model/GraphlibSeg.h"
#include "model/RectangleSeg.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/DialogRunner.h"
#include "platform/FileStream.h"
#include "resources/CommandIds.h"
#include "text/WinFontList.h"

using namespace graphlibtest;

namespace {

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <typename T> T* Control(QWidget& window, int id)
{
    T* control = window.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

void Choose(QWidget& window, int id, int item)
{
    auto* list = Control<QComboBox>(window, id);
    list->setCurrentIndex(item);
    emit list->activated(item);
}

void Click(QWidget& window, int id)
{
    QTest::mouseClick(Control<QPushButton>(window, id), Qt::LeftButton);
}

QTreeWidgetItem* TreeItem(QWidget& window, const QString& text)
{
    const QList<QTreeWidgetItem*> found
        = Control<QTreeWidget>(window, 1246)->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << text.toStdString();
    return found.isEmpty() ? nullptr : found.first();
}

void ClickTreeItem(QWidget& window, const QString& text)
{
    auto* tree = Control<QTreeWidget>(window, 1246);
    QTreeWidgetItem* item = TreeItem(window, text);
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(tree->currentItem(), item);
}

// Types a new label into the tree's editor and confirms it with Enter.
void RenameTreeItem(QWidget& window, const QString& text, const QString& name)
{
    auto* tree = Control<QTreeWidget>(window, 1246);
    QTreeWidgetItem* item = TreeItem(window, text);
    ASSERT_NE(item, nullptr);
    ClickTreeItem(window, text);
    QTest::keyClick(tree, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* open : tree->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible())
            editor = open;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    // The closed editor goes away with the posted deletion.
    QApplication::processEvents();
    EXPECT_EQ(item->text(0), name);
}

void SelectSymbol(QWidget& window, int row);

// A click, then the second click's double-click event on the same item.
void DoubleClickSymbol(QWidget& window, int row)
{
    SelectSymbol(window, row);
    auto* list = Control<QListWidget>(window, 32810);
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QMouseEvent second(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &second);
}

void SelectSymbol(QWidget& window, int row)
{
    auto* list = Control<QListWidget>(window, 32810);
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    ASSERT_EQ(list->currentRow(), row);
}

// The library of the file in a freshly mounted catalogue, with its catalogue name.
std::string Remounted(const std::string& fileName, CGraphLib& library)
{
    CGraphLibCatalog catalog;
    catalog.Mount();
    for (size_t i = 0; i < catalog.Count(); ++i) {
        std::string file, name;
        catalog.GetLibFileName(i, file);
        catalog.GetLibName(i, name);
        if (file == fileName) {
            EXPECT_TRUE(catalog.OpenMounted(library, i));
            return name;
        }
    }
    ADD_FAILURE() << fileName << " is not mounted";
    return {};
}

class LibManager : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterGraphLibrary();
        RegisterLibManager();
        StartedProgram::SetUp();
        m_mount = std::make_unique<MountFolder>(m_folders.Home());
        m_alpha = m_mount->Make(
            "ALPHA.LIB", "Alpha", { { "Shapes", { kSquare, kArrow, kDash, kBar, kSquare } } });
        ASSERT_EQ(g_GraphLibCatalog.Mount(), 1u);
        // Start-up messages are not the manager's.
        m_startMessages = m_capture->Shown().size();
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        SetGraphLibPanelFactory(nullptr);
        SetGraphLibDialogOpener(nullptr);
        SetGraphlibSymbolSource(nullptr);
    }

    // Opens the manager through its command; the steps drive it, then it is closed.
    void RunManager(const std::function<void(CLibManagerDlg&)>& steps)
    {
        DialogScriptScope script([&](QDialog& dialog) {
            dialog.show();
            auto* manager = dynamic_cast<CLibManagerDlg*>(&dialog);
            EXPECT_NE(manager, nullptr);
            if (manager)
                steps(*manager);
            Click(dialog, 2);
            return dialog.result();
        });
        ASSERT_TRUE(Execute(ID_GRAPHLIB_MANAGER));
        EXPECT_EQ(script.Runs(), 1);
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (size_t i = m_startMessages; i < m_capture->Shown().size(); ++i)
            texts.push_back(m_capture->Shown()[i].text);
        return texts;
    }
    static CQUORVINXView* View() { return Frame()->GetActiveView(); }

    std::unique_ptr<MountFolder> m_mount;
    std::string m_alpha;
    size_t m_startMessages = 0;
};

// New makes an empty library of the typed name in capitals, New LibKind numbers its kinds from
// 0, the tree renames both; a fresh catalogue and the library file show every change.
TEST_F(LibManager, NewLibraryNewKindAndRenameReachTheFile)
{
    RunManager([&](CLibManagerDlg& dialog) {
        auto* fileName = Control<QComboBox>(dialog, 1249);
        fileName->lineEdit()->setFocus();
        QTest::keyClicks(fileName->lineEdit(), "signs  ");
        EXPECT_EQ(fileName->currentText(), "SIGNS  ");
        Click(dialog, 1134);
        EXPECT_EQ(Control<QComboBox>(dialog, 1135)->count(), 4);
        ClickTreeItem(dialog, "NewLib");
        Click(dialog, 1247);
        ClickTreeItem(dialog, "NewLib");
        Click(dialog, 1247);
        ASSERT_NE(TreeItem(dialog, "New Kind 1"), nullptr);
        RenameTreeItem(dialog, "New Kind 0", "Arrows");
        RenameTreeItem(dialog, "NewLib", "Signs");
        EXPECT_NE(TreeItem(dialog, "Signs"), nullptr);
    });
    EXPECT_TRUE(Messages().empty());
    ASSERT_TRUE(std::filesystem::exists(m_mount->Folder() + "SIGNS.LIB"));
    CGraphLib library;
    EXPECT_EQ(Remounted("SIGNS.LIB", library), "Signs");
    const GraphLibHeader& header = library.Header();
    EXPECT_EQ(std::string(header.Magic.data(), 4), "QLIB");
    EXPECT_EQ(header.Version, 6.0f);
    EXPECT_EQ(header.Resolution, 1024);
    EXPECT_EQ(MultiByteToUtf8(936, header.CName.data()), "新图库");
    EXPECT_EQ(MultiByteToUtf8(936, header.OName.data()), "新图库");
    ASSERT_EQ(library.KindCount(), 2u);
    EXPECT_EQ(library.Kinds()[0].Name, "Arrows");
    EXPECT_EQ(library.Kinds()[1].Name, "New Kind 1");
    GraphKindRecord record;
    ASSERT_TRUE(library.ReadKindRecord(1, record));
    EXPECT_EQ(MultiByteToUtf8(936, record.CName.data()), "新类别1");
    EXPECT_EQ(record.Count, 0);
}

// New takes a plain file name of the MOUNTLIB folder only and never replaces a file: a typed
// folder, or a file already there in any case of its name, is refused and left as it was.
TEST_F(LibManager, NewRefusesFoldersAndExistingFiles)
{
    const std::string home = m_folders.Home();
    WriteBytes(m_mount->Folder() + "notes.dat", { 'k', 'e', 'e', 'p' });
    // Not a library, so not mounted: only the folder knows it.
    WriteBytes(m_mount->Folder() + "broken.lib", { 'Q', 'L' });
    WriteBytes(home + "x", { 'm', 'i', 'n', 'e' });
    struct Case {
        const char* typed;
        std::string path;
        const char* message;
    } cases[] = {
        { "../x", home + "x", "Please type a plain file name!" },
        { "../mountlib/notes.dat", m_mount->Folder() + "notes.dat", "Please type a plain file name!" },
        { "notes.dat", m_mount->Folder() + "notes.dat", "This file already exists!" },
        { "broken", m_mount->Folder() + "broken.lib", "This file already exists!" },
        { "   ", "", "Please type a plain file name!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::vector<uint8_t> before = c.path.empty() ? std::vector<uint8_t> {} : FileBytes(c.path);
        const size_t shown = Messages().size();
        RunManager([&](CLibManagerDlg& dialog) {
            Control<QComboBox>(dialog, 1249)->setEditText(QString::fromUtf8(c.typed));
            Click(dialog, 1134);
        });
        ASSERT_EQ(Messages().size(), shown + 1);
        EXPECT_EQ(Messages().back(), c.message);
        if (!c.path.empty())
            EXPECT_EQ(FileBytes(c.path), before);
    }
    EXPECT_EQ(g_GraphLibCatalog.Mount(), 1u);
}

// Double clicks copy ten letters of DejaVu Sans into the kind chosen in the tree; deleting one
// closes the gap. The library holds the font's outlines in that order.
TEST_F(LibManager, CopiesFontSymbolsAndDeletesOne)
{
    CGraphLib scratch;
    const QStringList fonts = graphlib::KindNames(kGraphlibWesternFonts, scratch);
    const int font = static_cast<int>(fonts.indexOf("DejaVu Sans"));
    ASSERT_GE(font, 0) << "DejaVu Sans is not installed";
    m_mount->Make("BETA.LIB", "Beta", { { "Letters", {} } });
    ASSERT_EQ(g_GraphLibCatalog.Mount(), 2u);
    const std::string letters = "ABCDEFGHIJ";
    const int before = MessageBeepCount();
    RunManager([&](CLibManagerDlg& dialog) {
        Choose(dialog, 1135, kGraphlibWesternFonts);
        Choose(dialog, 1252, font);
        // A library item is no kind.
        ClickTreeItem(dialog, "Beta");
        DoubleClickSymbol(dialog, 'A' - 32);
        ClickTreeItem(dialog, "Letters");
        for (char c : letters)
            DoubleClickSymbol(dialog, c - 32);
        // Fonts are not changed; then symbol 2 of Beta goes.
        SelectSymbol(dialog, 3);
        Click(dialog, 1262);
        Choose(dialog, 1135, 3);
        Choose(dialog, 1252, 0);
        SelectSymbol(dialog, 2);
        Click(dialog, 1262);
    });
    EXPECT_EQ(Messages(),
        (std::vector<std::string> { "Please select a Graphlib type!", "Can't Delete Windows Glyph!" }));
    EXPECT_GE(MessageBeepCount() - before, 11);
    CGraphLib library;
    EXPECT_EQ(Remounted("BETA.LIB", library), "Beta");
    GraphKindRecord record;
    ASSERT_TRUE(library.ReadKindRecord(0, record));
    EXPECT_EQ(record.Count, 9);
    const std::string kept = "ABDEFGHIJ";
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i]);
        std::unique_ptr<COutlinePath> stored = library.GetGlyph(0, static_cast<uint16_t>(i), nullptr);
        std::unique_ptr<COutlinePath> glyph
            = g_WinFontList.GetGlyphOutline(0, font, static_cast<uint8_t>(kept[i]), nullptr);
        ASSERT_TRUE(stored && glyph);
        const Points got = PointsOf(*stored), want = PointsOf(*glyph);
        ASSERT_EQ(got.size(), want.size());
        for (size_t p = 0; p < got.size(); ++p) {
            EXPECT_NEAR(got[p].x, want[p].x, 1.0f) << p;
            EXPECT_NEAR(got[p].y, want[p].y, 1.0f) << p;
            EXPECT_EQ(got[p].flag, want[p].flag) << p;
        }
    }
    EXPECT_EQ(library.GetGlyph(0, 9, nullptr), nullptr);
}

// A library kind lists its 255 slots, 0 to 254, and no more; a number without a symbol is not
// deleted and the file stays as it was, as does a full kind asked for slot 255.
TEST_F(LibManager, DeletingPastTheLastSymbolChangesNothing)
{
    const std::vector<uint8_t> before = FileBytes(m_alpha);
    RunManager([&](CLibManagerDlg& dialog) {
        Choose(dialog, 1135, 2);
        auto* list = Control<QListWidget>(dialog, 32810);
        ASSERT_EQ(list->count(), 255);
        EXPECT_EQ(list->item(254)->text(), "254");
        SelectSymbol(dialog, 254);
        Click(dialog, 1262);
    });
    EXPECT_EQ(Messages(), std::vector<std::string> { "Graph Delete Failed!" });
    EXPECT_EQ(FileBytes(m_alpha), before);

    std::vector<Points> full(CGraphLib::kMaxSymbols, kSquare);
    const std::string path = m_mount->Make("FULL.LIB", "Full", { { "Full", full } });
    const std::vector<uint8_t> fullBytes = FileBytes(path);
    CGraphLib library;
    ASSERT_TRUE(library.Load(path));
    EXPECT_FALSE(library.DeleteGlyph(0, 255));
    EXPECT_EQ(FileBytes(path), fullBytes);
}

// Maker mode: Randomize puts a kind's symbols in an order the seeded generator decides, each
// symbol kept; a kind claiming more than 255 symbols is refused.
TEST_F(LibManager, RandomizeShufflesWithinTheTable)
{
    g_MakerMode = 1;
    CGraphLib library;
    ASSERT_TRUE(library.Load(m_alpha));
    const std::vector<uint32_t> original = library.ReadSymbolTable(0);
    auto shuffle = [&](uint32_t seed) {
        RunManager([&](CLibManagerDlg& dialog) {
            EXPECT_TRUE(Control<QPushButton>(dialog, 1265)->isVisible());
            dialog.SeedShuffle(seed);
            Choose(dialog, 1135, 2);
            Click(dialog, 1265);
        });
        return library.ReadSymbolTable(0);
    };
    const std::vector<uint8_t> start = FileBytes(m_alpha);
    const std::vector<uint32_t> first = shuffle(7);
    WriteBytes(m_alpha, start);
    EXPECT_EQ(shuffle(7), first);
    EXPECT_NE(first, original);
    std::vector<uint32_t> a = first, b = original;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    // The first five slots hold the five symbols.
    EXPECT_EQ(std::count(first.begin(), first.begin() + 5, 0u), 0);

    // A damaged count over the table's size: the kind is not trusted, the file not touched.
    std::vector<uint8_t> bytes = start;
    StoreU16(bytes.data() + library.GetKindOffset(0) + 12, 300);
    WriteBytes(m_alpha, bytes);
    EXPECT_TRUE(Messages().empty());
    shuffle(11);
    EXPECT_EQ(Messages(), std::vector<std::string> { "Graphlib Open failed!" });
    EXPECT_EQ(FileBytes(m_alpha), bytes);
}

class LibManagerAppend : public LibManager {
protected:
    // The panel on library Alpha, kind Shapes.
    CGraphLibPanel* ChooseAlpha()
    {
        CPanelToolBar& bar = Frame()->PanelToolBar();
        bar.SetMode(ID_TOOL_GRAPHLIB);
        auto* panel = dynamic_cast<CGraphLibPanel*>(bar.GraphLibPanel());
        EXPECT_NE(panel, nullptr);
        if (panel) {
            Choose(*panel, 1400, 2);
            Choose(*panel, 1068, 0);
        }
        return panel;
    }
    static void AddRectangle(float left, float top, float right, float bottom)
    {
        auto* rect = new CRectangleSeg;
        rect->m_rect = CFloatRect(left, top, right, bottom);
        rect->m_box = rect->m_rect;
        View()->GetDocument()->AddSeg(rect);
    }
    // The panel toolbar's Append button.
    static void PressAppend()
    {
        ASSERT_TRUE(Execute(ID_GRAPHLIB_APPEND));
        CommandRouter::Instance().RunPosted();
    }
};

// The page's drawing, wherever it lies, becomes the kind's next symbol with its corner at the
// origin and its longer side 2047 units; the document keeps its blocks and the select tool
// comes back.
TEST_F(LibManagerAppend, StoresThePageDrawingScaledAtTheOrigin)
{
    struct Case {
        CFloatRect rect;
    } cases[] = { { CFloatRect(10, 20, 110, 70) }, { CFloatRect(3000, 4000, 3100, 4050) } };
    uint16_t next = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect.left);
        while (View()->GetDocument()->GetSegArray().GetSize() > 0)
            delete View()->GetDocument()->RemoveSegAt(0);
        AddRectangle(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        ASSERT_NE(ChooseAlpha(), nullptr);
        PressAppend();
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(View()->m_currentTool, ID_TOOL_SELECT);
        EXPECT_EQ(View()->GetDocument()->GetSegArray().GetSize(), 1);
        CGraphLib library;
        ASSERT_TRUE(library.Load(m_alpha));
        std::unique_ptr<COutlinePath> stored = library.GetGlyph(0, next++, nullptr);
        ASSERT_NE(stored, nullptr);
        const CFloatRect box = stored->Box();
        EXPECT_NEAR(box.left, 0, 1);
        EXPECT_NEAR(box.top, 0, 1);
        EXPECT_NEAR(box.right, 2047, 1);
        EXPECT_NEAR(box.bottom, 1023.5f, 1);
    }
}

// Nothing is stored from a font source, from an empty page or from a drawing without extent.
TEST_F(LibManagerAppend, RefusesFontsEmptyPagesAndPoints)
{
    const std::vector<uint8_t> before = FileBytes(m_alpha);
    struct Case {
        const char* name;
        bool fontSource;
        bool point;
        std::vector<std::string> messages;
    } cases[] = {
        { "empty page", false, false, {} },
        { "a point", false, true, { "Graph Append failed!" } },
        { "font source", true, true, { "Can't add in Window Fonts!" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t shown = Messages().size();
        CGraphLibPanel* panel = ChooseAlpha();
        ASSERT_NE(panel, nullptr);
        if (c.fontSource)
            Choose(*panel, 1400, kGraphlibWesternFonts);
        if (c.point)
            AddRectangle(50, 50, 50, 50);
        PressAppend();
        const std::vector<std::string> all = Messages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(shown), all.end()),
            c.messages);
        EXPECT_EQ(View()->m_currentTool, ID_TOOL_SELECT);
        EXPECT_EQ(FileBytes(m_alpha), before);
    }
}

} // namespace
