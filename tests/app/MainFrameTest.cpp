/*
 * Starts the program inside the test process, drives it with numeric commands and checks what the
 * main window, its bars, the documents and the stored settings then hold. Execute runs a command
 * at once, SendCommandToMainWindow goes through the sink the model uses, and posted commands wait
 * until RunPosted. Scripted dialogs, message captures and a replaceable file dialog stand in for
 * the user. The tests without the StartedProgram fixture set up what they need themselves, by way
 * of SettingsFolders or CommandLineStart. Mode, profile, palette and sinks are process-wide, so a
 * test that replaces a sink puts the previous one back before it ends.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentFile.h"
#include "app/MainFrame.h"
#include "resources/Toolbars.h"
#include "app/PaletteBar.h"
#include "app/PaletteManager.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXFrame.h"
#include "app/QUORVINXView.h"
#include "app/TextEditorPaneSlot.h"
#include "app/ToolsBar.h"
#include "model/GuideLine.h"
#include "model/LineSeg.h"
#include "model/TransformDll.h"
#include "platform/ByteIO.h"
#include "platform/CommandRouter.h"
#include "platform/CommandUi.h"
#include "platform/Commands.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsFixture.h"
#include "StartedProgram.h"
#include "text/TextAttr.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    return SettingsFolders::ReadText(path);
}

// Start-up as a user runs it: one message for the missing transform library, then the main
// window with a new document.
TEST_F(StartedProgram, MissingTransformLibraryGivesOneMessageAndStartUpGoesOn)
{
    // Two counts are kept apart: how many messages carry the library's text and how many were
    // shown in total. Together they rule out both a repeated message and an unrelated second one.
    int failures = 0;
    for (const MessageBoxRequest& shown : m_capture->Shown())
        failures += shown.text.find("Open failed!") != std::string::npos;
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(m_capture->Shown().size(), 1u);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_FALSE(g_TransformDll->IsLoaded());
    ASSERT_EQ(App()->DocumentCount(), 1);
    EXPECT_EQ(Frame()->GetActiveFrame(), App()->Documents()[0]);
    EXPECT_EQ(Frame()->GetActiveFrame()->Title(), "DURVEN1");
    EXPECT_EQ(g_MakerMode, 0u);
}

TEST_F(StartedProgram, StatusCommandsFillTheirPanes)
{
    // The parameters are untyped pointers whose meaning depends on the command: two floats for
    // 32838 and 32839, four for 32842, a C string for 32840 and 32850. 32851 carries the number
    // 108 in the pointer itself, so it must not be dereferenced. One send of 32839 fills two
    // panes, hence its two rows. Values are rounded to one decimal (12.34 gives 12.3, 4.56 gives
    // 4.6), and the segment from (0, 0) to (3, 4) has length 5.
    const float mouse[2] = { 12.34f, 5.0f };
    const float size[2] = { 3.0f, 4.56f };
    const float segment[4] = { 0, 0, 3, 4 };
    struct Case {
        int id;
        const void* param;
        int pane;
        const char* text;
    } cases[] = {
        { 32838, mouse, 1, "M:12.3,5.0" },
        { 32839, size, 2, "W:3.0" },
        { 32839, size, 3, "H:4.6" },
        { 32840, "Line Block", 4, "Line Block" },
        { 32842, segment, 0, "Measure: (X = 0.0 , Y = 0.0) - Length:5.0" },
        { 32850, "Undo steps: 3", 0, "Undo steps: 3" },
        { 32851, reinterpret_cast<const void*>(static_cast<intptr_t>(108)), 0, "Open a file" },
    };
    for (const Case& c : cases) {
        // The way the model reaches the window: through the installed sink.
        EXPECT_TRUE(SendCommandToMainWindow(c.id, c.param));
        EXPECT_EQ(Frame()->PaneText(c.pane).toStdString(), c.text) << c.id;
    }
}

TEST_F(StartedProgram, ClosingTheLastDocumentHidesTheBarsAndOpeningOneShowsThem)
{
    // The menu changes together with the four document bars: 189 while a document is open, 128
    // when the last one has gone.
    EXPECT_EQ(DocumentBars(), std::vector<bool>({ true, true, true, true }));
    EXPECT_EQ(Frame()->MenuId(), 189);
    ASSERT_TRUE(Execute(57602));
    EXPECT_EQ(App()->DocumentCount(), 0);
    EXPECT_EQ(DocumentBars(), std::vector<bool>({ false, false, false, false }));
    EXPECT_EQ(Frame()->MenuId(), 128);
    // The panel toolbar is no document bar.
    EXPECT_FALSE(Frame()->PanelToolBar().isHidden());

    ASSERT_TRUE(Execute(57600));
    EXPECT_EQ(App()->DocumentCount(), 1);
    EXPECT_EQ(DocumentBars(), std::vector<bool>({ true, true, true, true }));
    EXPECT_EQ(Frame()->MenuId(), 189);

    // With two open, closing one leaves the bars.
    ASSERT_TRUE(Execute(57600));
    ASSERT_TRUE(Execute(57602));
    EXPECT_EQ(DocumentBars(), std::vector<bool>({ true, true, true, true }));
}

TEST_F(StartedProgram, ReopenedFromTheRecentListADocumentSavesToTheSameBytes)
{
    const std::string first = m_folders.Home() + "sign.qvx";
    const std::string second = m_folders.Home() + "again.qvx";
    // The dialog lambda holds this string by reference, so assigning to it later changes the name
    // the next file dialog returns.
    std::string answer = first;
    CQUORVINXApp::SetFileDialog([&](bool, const std::string&) { return answer; });

    CQUORVINXDoc* document = Frame()->GetActiveFrame()->GetDocument();
    auto* line = new CLineSeg;
    line->m_start = { 10, 20 };
    line->m_end = { 110, 220 };
    // The ends are written directly into the fields, so the box is recalculated after both are set
    // and before the block joins the document.
    line->RecalcBox();
    document->AddSeg(line);
    document->GetGuideList().Add(std::make_unique<CGuideLine>(50, 60, 30.0));
    ASSERT_TRUE(Execute(57604)); // Save As
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Frame()->GetActiveFrame()->Title(), "sign.qvx");
    ASSERT_TRUE(Execute(57602)); // Close: saved, so no question
    EXPECT_TRUE(m_capture->Shown().size() == 1u); // only the start-up's
    ASSERT_EQ(App()->RecentFiles().size(), 1u);
    EXPECT_EQ(App()->RecentFiles()[0], first);

    ASSERT_TRUE(Execute(57616)); // the first recent file
    ASSERT_EQ(App()->DocumentCount(), 1);
    CQUORVINXDoc* reopened = Frame()->GetActiveFrame()->GetDocument();
    EXPECT_EQ(reopened->GetSegArray().GetSize(), 1);
    EXPECT_EQ(reopened->GetGuideList().GetSize(), 1);
    answer = second;
    ASSERT_TRUE(Execute(57604));
    // Equal bytes mean that nothing of the line or the guide was lost or altered by loading and
    // saving again.
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
    // Save As under the second name puts that name in front and keeps the first one behind it.
    EXPECT_EQ(App()->RecentFiles(), std::vector<std::string>({ second, first }));

    // Save writes to the document's own file without asking.
    answer.clear();
    // With no name to be had from the dialog, a Save that asked would leave the document modified,
    // so the cleared flag shows that the known path was used.
    reopened->SetModifiedFlag();
    ASSERT_TRUE(Execute(57603));
    EXPECT_FALSE(reopened->IsModified());
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));

    // Open and a dropped file find the document open already and show it.
    answer = first;
    // Save As moved the open document to the second name, so the first file is not open any more
    // and Open adds a document, making two. The dropped second file is open, so the count stays at
    // two and its window becomes the active one.
    ASSERT_TRUE(Execute(57601));
    ASSERT_EQ(App()->DocumentCount(), 2);
    EXPECT_EQ(Frame()->GetActiveFrame()->PathName(), first);
    Frame()->OnDropFiles({ second });
    EXPECT_EQ(App()->DocumentCount(), 2);
    EXPECT_EQ(Frame()->GetActiveFrame()->PathName(), second);

    // The list, newest first, survives the run.
    App()->ExitInstance();
    App()->LoadRecentFileList();
    EXPECT_EQ(App()->RecentFiles(), std::vector<std::string>({ first, second }));
}

// A file with a damaged block record opens what could be read as a modified copy without a
// file name: Save asks for one, and the damaged file stays unless the user picks it.
TEST_F(StartedProgram, ADamagedDocumentOpensAsACopyThatSaveDoesNotWriteOver)
{
    const std::string damaged = m_folders.Home() + "sign.qvx";
    const std::string rescued = m_folders.Home() + "rescued.qvx";
    // Records the kind of each file dialog: true for Open, false for Save.
    std::vector<bool> asked;
    std::string answer = damaged;
    CQUORVINXApp::SetFileDialog([&](bool open, const std::string&) {
        asked.push_back(open);
        return answer;
    });
    CQUORVINXDoc* document = Frame()->GetActiveFrame()->GetDocument();
    // The two lines start at x = 0 and x = 10, so the file holds two block records, of which the
    // second gets damaged.
    for (int i = 0; i < 2; ++i) {
        auto* line = new CLineSeg;
        line->m_start = { 10.0f * i, 20 };
        line->m_end = { 110, 220 };
        line->RecalcBox();
        document->AddSeg(line);
    }
    ASSERT_TRUE(Execute(57604)); // Save As
    ASSERT_TRUE(Execute(57602)); // Close
    std::string bytes = ReadBytes(damaged);
    // The file offset of the block section is read from byte 16 + 4 * 5 = 36, the sixth 32-bit
    // value counted from byte 16.
    const uint32_t blocks = LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 16 + 4 * 5);
    // The first record starts 5 bytes into the section and has its length in the four bytes after
    // its first byte. Adding that length to the record's start gives the start of the second
    // record.
    const uint32_t second
        = blocks + 5 + LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + blocks + 5 + 1);
    // Overwriting the first byte of the second record leaves the first one readable, which is why
    // one block is expected after opening. The file keeps its length, so no offset in it shifts.
    bytes[second] = 'Z';
    QFile file(QString::fromStdString(damaged));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    // A capture of its own starts counting here, so the start-up message is not among those
    // expected below.
    MessageBoxCapture messages;
    asked.clear();
    ASSERT_TRUE(Execute(57601)); // Open
    ASSERT_EQ(App()->DocumentCount(), 1);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].title, " Data Structure error");
    CQUORVINXFrame* copy = Frame()->GetActiveFrame();
    EXPECT_EQ(copy->GetDocument()->GetSegArray().GetSize(), 1);
    EXPECT_TRUE(copy->GetDocument()->IsModified());
    EXPECT_TRUE(copy->PathName().empty());
    // The title keeps the damaged file's name without its extension, although the path is empty.
    // That tells the user where the copy came from while Save has no file to write to.
    EXPECT_EQ(copy->Title(), "sign (rescued)");

    // Save asks for a name; cancelled, nothing is written.
    answer.clear();
    asked.clear();
    ASSERT_TRUE(Execute(57603));
    // Exactly one dialog, of the saving kind: a plain Save turns into Save As for a document
    // without a path.
    EXPECT_EQ(asked, std::vector<bool> { false });
    EXPECT_EQ(ReadBytes(damaged), bytes);
    EXPECT_TRUE(copy->GetDocument()->IsModified());
    answer = rescued;
    ASSERT_TRUE(Execute(57603));
    EXPECT_FALSE(copy->GetDocument()->IsModified());
    EXPECT_EQ(copy->PathName(), rescued);
    EXPECT_EQ(ReadBytes(damaged), bytes);
    // Reading the saved copy into a separate document shows that the new file is whole: its one
    // block loads and it is not marked as rescued again.
    CQUORVINXDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(rescued));
    EXPECT_EQ(reopened.GetSegArray().GetSize(), 1);
    EXPECT_FALSE(reopened.IsRescuedCopy());
}

TEST_F(StartedProgram, ClosingAModifiedDocumentAsksToSave)
{
    CQUORVINXDoc* document = Frame()->GetActiveFrame()->GetDocument();
    document->SetModifiedFlag();
    {
        // Each answer gets a capture in its own scope, so the message counts do not add up. The
        // order matters: Cancel and a cancelled Yes keep the document open, and No closes it last.
        MessageBoxCapture cancel(ID_CANCEL);
        Execute(57602);
        ASSERT_EQ(cancel.Shown().size(), 1u);
        EXPECT_EQ(cancel.Shown()[0].buttons, MB_BUTTONS_YESNOCANCEL);
        EXPECT_EQ(cancel.Shown()[0].text, "Save changes to DURVEN1?");
        EXPECT_EQ(App()->DocumentCount(), 1);
    }
    {
        // Yes with no name asks for one; a cancelled file dialog keeps the document.
        MessageBoxCapture yes(ID_YES);
        CQUORVINXApp::SetFileDialog([](bool, const std::string& suggested) {
            // The suggested name is the window's title with the extension added.
            EXPECT_EQ(suggested, "DURVEN1.qvx");
            return std::string();
        });
        Execute(57602);
        EXPECT_EQ(App()->DocumentCount(), 1);
    }
    {
        MessageBoxCapture no(ID_NO);
        Execute(57602);
        EXPECT_EQ(no.Shown().size(), 1u);
        EXPECT_EQ(App()->DocumentCount(), 0);
    }
}

TEST_F(StartedProgram, TextEditorPaneIsMadeOnceThenToggled)
{
    EXPECT_EQ(Frame()->TextEditorWindow(), nullptr);
    ASSERT_TRUE(Execute(40067));
    QWidget* pane = Frame()->TextEditorWindow();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->isHidden());
    // Creating the window also fills the slot through which the model reaches the text editor.
    EXPECT_NE(GetTextEditorPane(), nullptr);
    ASSERT_TRUE(Execute(40067));
    EXPECT_EQ(Frame()->TextEditorWindow(), pane);
    EXPECT_TRUE(pane->isHidden());
    // The model's way: sent to the main window.
    SendCommandToMainWindow(40067);
    EXPECT_FALSE(pane->isHidden());
}

TEST_F(StartedProgram, PropertyWindowIsMadeOnceThenToggledAndRefreshesTheView)
{
    ASSERT_TRUE(Execute(32807));
    QWidget* window = Frame()->PropertyWidget();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Property");
    EXPECT_EQ(window->width(), 200);
    EXPECT_FALSE(window->isHidden());
    // Showing the window posts a refresh instead of running it at once. The queue is emptied
    // before the next toggle, so the later check sees just what hiding posts, which is nothing.
    EXPECT_TRUE(CommandRouter::Instance().HasPosted());
    CommandRouter::Instance().RunPosted();
    ASSERT_TRUE(Execute(32807));
    EXPECT_TRUE(window->isHidden());
    EXPECT_FALSE(CommandRouter::Instance().HasPosted());
    CPropertyHost* host = Frame()->PropertyWindow();
    // A page can be created while the window is hidden, as it is at this point.
    ASSERT_TRUE(host->CreatePage(197));
    EXPECT_EQ(host->PageId(), 197);
}

TEST_F(StartedProgram, ActiveViewSetsTheBarsModesFromItsTool)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetActiveDesignView(), view);
    // The tool is set directly on the view, so the bars learn of it when the view is reported
    // active: first by the posted command, then by a direct call. Tools map to a bar's mode by
    // group: 40119 gives 40118. For 40075 the two bars differ, the tools bar falling back to 40070
    // while the panel toolbar takes 40075.
    view->m_currentTool = 40119;
    Frame()->PostCommand(32843);
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(Frame()->ToolsBar().Mode(), 40118);
    view->m_currentTool = 40075;
    Frame()->OnViewActive();
    EXPECT_EQ(Frame()->ToolsBar().Mode(), 40070);
    EXPECT_EQ(Frame()->PanelToolBar().Mode(), 40075);
}

TEST_F(StartedProgram, ReservePopupOnlyInMakerMode)
{
    // The test adds the two menus itself. A change of g_MakerMode reaches the popup at the next
    // OnInitMenu, so that is called again after the switch.
    QMenu* settings = Frame()->menuBar()->addMenu("&Setting");
    QMenu* reserve = settings->addMenu("&Reserve");
    Frame()->OnInitMenu();
    EXPECT_FALSE(reserve->menuAction()->isEnabled());
    g_MakerMode = 1;
    Frame()->OnInitMenu();
    EXPECT_TRUE(reserve->menuAction()->isEnabled());
}

TEST_F(StartedProgram, ClosingTheWindowAsksForModifiedDocuments)
{
    App()->Documents()[0]->GetDocument()->SetModifiedFlag();
    {
        MessageBoxCapture cancel(ID_CANCEL);
        EXPECT_FALSE(Frame()->close());
        EXPECT_EQ(cancel.Shown().size(), 1u);
        EXPECT_EQ(App()->DocumentCount(), 1);
    }
    // This capture lives to the end of the test because the second close asks again. Answering No
    // discards the change, and closing the window then stores the bar layout.
    MessageBoxCapture no(ID_NO);
    EXPECT_TRUE(Frame()->close());
    EXPECT_EQ(App()->DocumentCount(), 0);
    EXPECT_FALSE(g_Profile.GetString("BarStates", "State").empty());
}

// The program started with a command line of its own.
struct CommandLineStart {
    // The global objects have to exist before InitInstance, since AfxGetApp returns one of them.
    // The result is kept rather than asserted, because a refused start is one of the tested
    // outcomes.
    explicit CommandLineStart(const QStringList& arguments)
    {
        CreateGlobalObjects();
        started = AfxGetApp()->InitInstance(arguments);
    }
    // Runs after a refused start as well. Documents are closed from the back until the list is
    // empty, then the application exits, and the globals go last because AfxGetApp returns null
    // once they are destroyed.
    ~CommandLineStart()
    {
        while (!AfxGetApp()->Documents().empty())
            AfxGetApp()->CloseDocument(AfxGetApp()->Documents().back());
        AfxGetApp()->ExitInstance();
        DestroyGlobalObjects();
    }
    bool started = false;
};

TEST(CommandLine, AFileOpensThatDocumentAndAMissingOneEndsTheStart)
{
    SettingsFolders folders;
    MessageBoxCapture capture(ID_OK);
    const std::string path = folders.Home() + "board.qvx";
    {
        CQUORVINXDoc document;
        document.OnNewDocument();
        // The width marks the file, so that finding 250 later proves the window shows this
        // document and not a new one.
        document.GetPageInfo().m_width = 250;
        ASSERT_TRUE(document.OnSaveDocument(path));
    }
    {
        CommandLineStart start({ "quorvinx", QString::fromStdString(path) });
        ASSERT_TRUE(start.started);
        ASSERT_EQ(AfxGetApp()->DocumentCount(), 1);
        EXPECT_EQ(AfxGetApp()->Documents()[0]->PathName(), path);
        EXPECT_EQ(AfxGetApp()->Documents()[0]->GetDocument()->GetPageInfo().m_width, 250.0f);
    }
    {
        // The missing file ends the start without a new document opening in its place.
        CommandLineStart start({ "quorvinx", QString::fromStdString(folders.Home() + "none.qvx") });
        EXPECT_FALSE(start.started);
        EXPECT_EQ(AfxGetApp()->DocumentCount(), 0);
    }
}

TEST_F(StartedProgram, AboutBoxRunsModally)
{
    // The script answers the modal dialog in place of a user. The run count is checked too, as the
    // expectation inside the script would pass unnoticed if no dialog opened.
    DialogScriptScope script([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "100");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(Execute(57664));
    EXPECT_EQ(script.Runs(), 1);
}

TEST(MakerMode, OnlyAnArgumentEqualToTheRequestTurnsItOn)
{
    // An argument has to match as a whole and in case, so paths that merely contain the word do
    // not count. The first element is the program's own name and is skipped, which is why the
    // request standing alone gives false.
    struct Case {
        QStringList arguments;
        bool maker;
    } cases[] = {
        { { "quorvinx", "/Durven" }, true },
        { { "quorvinx", "/home/ann/sign.qvx", "/Durven" }, true },
        { { "quorvinx", "/home/ann/Durven/sign.qvx" }, false },
        { { "quorvinx", "/mnt/Durvenstock/a.qvx" }, false },
        { { "quorvinx", "/Durvenx" }, false },
        { { "quorvinx", "/durven" }, false },
        { { "/Durven" }, false },
        { { "quorvinx" }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMakerModeCommandLine(c.arguments), c.maker) << c.arguments.join(' ').toStdString();
}

class MakerStart : public StartedProgram {
public:
    // gtest constructs the fixture before it calls SetUp, so the argument is in the list by the
    // time the program starts.
    MakerStart() { m_arguments << "/Durven"; }
};

TEST_F(MakerStart, TheRequestAloneStillOpensANewDocument)
{
    EXPECT_EQ(g_MakerMode, 1u);
    // The request is not mistaken for a file to open, which would have ended the start.
    EXPECT_EQ(App()->DocumentCount(), 1);
}

TEST(StartUp, SystemLoadingRunsItsStepsInOrderWithTheirTexts)
{
    SettingsFolders folders;
    CSplashDlg splash;
    // The first parameter selects the steps: 15 yields all seven texts, while 1 yields just the
    // second of them. The order of the list is part of what is checked.
    CQUORVINXApp::InitSystem(15, &splash);
    const QStringList expected = { QString::fromUtf8("初始化...  裁剪板!"),
        QString::fromUtf8("初始化...  版面!"), "Initalize...  Ini", "Initalize...  Palette",
        "Initalize...  TrueType Fonts", "Initalize...  Mount FH", "Initalize...  Mount Graph Libary" };
    EXPECT_EQ(splash.ProgressTexts(), expected);
    EXPECT_EQ(splash.findChild<QWidget*>("1184")->property("text").toString(), expected.back());

    CSplashDlg layoutOnly;
    CQUORVINXApp::InitSystem(1, &layoutOnly);
    EXPECT_EQ(layoutOnly.ProgressTexts(), QStringList({ expected[1] }));
}

TEST(StartUp, SystemLoadingReadsTheSwitches)
{
    SettingsFolders folders;
    g_Profile.WriteInt("SystemParam", "AutoFill", 0);
    // The splash may be null, and the switches are read even when few steps are selected. A switch
    // without a stored value, such as g_AutoBD here, comes out as 1, and a stored value other than
    // zero is reduced to 1, as the 7 below shows.
    CQUORVINXApp::InitSystem(1, nullptr);
    EXPECT_EQ(g_AutoFill, 0u);
    EXPECT_EQ(g_AutoBD, 1u);
    g_Profile.WriteInt("SystemParam", "AutoFill", 7);
    CQUORVINXApp::InitSystem(1, nullptr);
    EXPECT_EQ(g_AutoFill, 1u);
}

TEST(StartUp, GlobalObjectsGoInReverseOrder)
{
    CreateGlobalObjects();
    // The names are copied before the destruction so they can be compared in reverse afterwards.
    // The application is number 15 of 19, so the four objects made after it are destroyed before
    // it. A new global object changes the count and perhaps the index.
    const std::vector<std::string> made = GlobalObjectsMade();
    ASSERT_EQ(made.size(), 19u);
    EXPECT_EQ(made.front(), "g_ProgramIni");
    EXPECT_EQ(made[14], "theApp");
    EXPECT_EQ(made.back(), "g_DefaultTextAttr");
    EXPECT_NE(AfxGetApp(), nullptr);
    EXPECT_NE(g_TransformDll, nullptr);
    DestroyGlobalObjects();
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(g_TransformDll, nullptr);
    EXPECT_EQ(GlobalObjectsDestroyed(), std::vector<std::string>(made.rbegin(), made.rend()));
}

TEST(StartUp, SplashShowsLogoFileOrTheBuiltInPicture)
{
    SettingsFolders folders;
    {
        CSplashDlg splash;
        EXPECT_FALSE(splash.HasLogoFile());
        EXPECT_FALSE(splash.Picture().isNull());
    }
    // A picture made by another program, ImageMagick.
    const std::string logo = ProgramFolder() + "logo.bmp";
    // The BMP3 prefix fixes the file format whatever the extension says. A failing command skips
    // the rest of the test, as the tool is not part of the program.
    const std::string command = "convert -size 40x30 xc:'rgb(255,0,0)' BMP3:'" + logo + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "ImageMagick's convert is needed";
    CSplashDlg splash;
    EXPECT_TRUE(splash.HasLogoFile());
    const QImage picture = splash.Picture();
    EXPECT_EQ(picture.size(), QSize(40, 30));
    // Bitmaps store blue before red, so a pure red picture also catches swapped channels.
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(255, 0, 0));
}

TEST_F(StartedProgram, ExitWritesTheTextStateForTheNextStart)
{
    g_DefaultTextAttr.m_AttrWord = 0x85;
    EXPECT_EQ(App()->ExitInstance(), 0);
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "TMState", 0), 0x85);
    // The word is zeroed first, so the value found after loading can come only from the stored
    // setting.
    g_DefaultTextAttr.m_AttrWord = 0;
    g_DefaultTextAttr.LoadDefaults();
    EXPECT_EQ(g_DefaultTextAttr.m_AttrWord, 0x85);
}

TEST_F(StartedProgram, RightButtonOnTheRotateButtonSendsUnrotate)
{
    std::vector<int> sent;
    CommandSink previous = SetMainWindowCommandSink([&](int id, const void*) { sent.push_back(id); });
    CToolsBar& bar = Frame()->ToolsBar();
    // Pending layout events run first, so that the button has its size when its centre is
    // calculated.
    QApplication::processEvents();
    QToolButton* button = bar.ButtonOf(40046);
    ASSERT_NE(button, nullptr);
    const QPointF inside(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), Qt::RightButton,
        Qt::RightButton, Qt::NoModifier);
    // sendEvent delivers the press before it returns, so the previous sink can go back straight
    // after it. The press alone triggers the command, without a release.
    QApplication::sendEvent(button, &press);
    SetMainWindowCommandSink(previous);
    EXPECT_EQ(sent, std::vector<int>({ 40049 }));
}

TEST(ToolsBar, RightButtonTable)
{
    // The flag matters for 40118, which gives 40022 without it and 32787 with it. A result of 0
    // means that the right button has no command there.
    EXPECT_EQ(CToolsBar::RightButtonCommand(40046, false), 40049);
    EXPECT_EQ(CToolsBar::RightButtonCommand(40070, false), 32784);
    EXPECT_EQ(CToolsBar::RightButtonCommand(40118, false), 40022);
    EXPECT_EQ(CToolsBar::RightButtonCommand(40118, true), 32787);
    EXPECT_EQ(CToolsBar::RightButtonCommand(40085, false), 32877);
    EXPECT_EQ(CToolsBar::RightButtonCommand(40119, false), 0);
}

TEST_F(StartedProgram, ToolsBarColumnsFollowTheMode)
{
    CToolsBar& bar = Frame()->ToolsBar();
    EXPECT_EQ(bar.Mode(), 40070);
    EXPECT_EQ(bar.ColumnCount(), 2);
    int row = -1, column = -1;
    // Buttons go two to a row.
    ASSERT_TRUE(bar.ButtonCell(40046, &row, &column));
    int firstRow = -1, firstColumn = -1;
    ASSERT_TRUE(bar.ButtonCell(40070, &firstRow, &firstColumn));
    EXPECT_EQ(firstRow, 0);
    EXPECT_EQ(firstColumn, 0);

    // A command sets the mode of its group, not its own id. The second button, index 1, shows the
    // resulting grid: with one column it lies at row 1, column 0, with two columns at row 1 / 2 =
    // 0, column 1 % 2 = 1.
    bar.SetMode(32792);
    EXPECT_EQ(bar.Mode(), 40024);
    EXPECT_EQ(bar.ColumnCount(), 1);
    // One button to a row: the second button stands in the second row.
    ASSERT_TRUE(bar.ButtonCell(ToolbarButtons(200)[1], &row, &column));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 1);

    bar.SetMode(32855);
    EXPECT_EQ(bar.Mode(), 40118);
    EXPECT_EQ(bar.ColumnCount(), 2);
    ASSERT_TRUE(bar.ButtonCell(ToolbarButtons(192)[1], &row, &column));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 1);

    bar.SetMode(40071);
    EXPECT_EQ(bar.Mode(), 40070);
}

TEST_F(StartedProgram, PanelToolBarFollowsTheTool)
{
    CPanelToolBar& bar = Frame()->PanelToolBar();
    EXPECT_EQ(bar.Mode(), 40071);
    ASSERT_NE(bar.FontPanel(), nullptr);
    // isHidden reports the panel's own state, whereas isVisible would also depend on the windows
    // around it being shown.
    EXPECT_FALSE(bar.FontPanel()->isHidden());
    bar.SetMode(40075);
    EXPECT_EQ(bar.Mode(), 40075);
    EXPECT_TRUE(bar.FontPanel()->isHidden());
    EXPECT_FALSE(bar.GraphLibPanel()->isHidden());
    bar.SetMode(40070);
    EXPECT_EQ(bar.Mode(), 40071);
    EXPECT_TRUE(bar.GraphLibPanel()->isHidden());
}

TEST_F(StartedProgram, BarLayoutIsSavedAndRestored)
{
    Frame()->addToolBar(Qt::BottomToolBarArea, Frame()->StandardToolBar());
    ASSERT_EQ(Frame()->toolBarArea(Frame()->StandardToolBar()), Qt::BottomToolBarArea);
    Frame()->SaveBarState();
    EXPECT_FALSE(g_Profile.GetString("BarStates", "State").empty());

    CMDIMainFrame* old = Frame();
    old->hide();
    {
        // A second window of a later run takes the layout on creation.
        CMDIMainFrame again;
        ASSERT_TRUE(again.OnCreate());
        EXPECT_EQ(again.toolBarArea(again.StandardToolBar()), Qt::BottomToolBarArea);
        // The restored layout moves the standard toolbar and leaves the tools bar at its usual
        // side.
        EXPECT_EQ(again.toolBarArea(&again.ToolsBar()), Qt::LeftToolBarArea);
    }
    // The first window takes the commands again.
    EXPECT_EQ(Frame(), old);
    const float mouse[2] = { 1, 2 };
    SendCommandToMainWindow(32838, mouse);
    EXPECT_EQ(old->PaneText(1), "M:1.0,2.0");
}

class PaletteBarTest : public StartedProgram {
protected:
    // Runs the colour dialog as if the user had picked one colour, defined one custom colour and
    // accepted. The hook is removed afterwards, so no later dialog gets these answers.
    void RunMore(uint32_t custom)
    {
        CPaletteBar::SetColorDialog([custom](CPaletteBar::ColorChoice& choice) {
            choice.color = 0x0000FF;
            choice.customColors = { custom };
            return true;
        });
        Frame()->PaletteBar().OnMoreColors();
        CPaletteBar::SetColorDialog({});
    }
};

TEST_F(PaletteBarTest, MoreColorsLeavesPaletteZeroAloneOutsideMakerMode)
{
    // The last part of the test needs a palette besides number zero.
    ASSERT_GT(g_PaletteManager.GetPaletteCount(), 1);
    g_PaletteManager.LoadPalette(0);
    Frame()->PaletteBar().FillFromPalette();
    const int count = g_PaletteManager.GetColorCount();
    const std::string file = ReadBytes(g_PaletteManager.GetPath());
    ASSERT_EQ(Frame()->PaletteBar().List()->count(), count);

    std::vector<uint32_t> colours;
    ColorCommandSink previous = SetPaletteColorSink([&](uint32_t color) { colours.push_back(color); });
    RunMore(0x123456);
    EXPECT_EQ(g_PaletteManager.GetColorCount(), count);
    EXPECT_EQ(ReadBytes(g_PaletteManager.GetPath()), file);
    // The chosen colour still goes to the view, in the stored form.
    EXPECT_EQ(colours, std::vector<uint32_t>({ 0xFF0000 }));

    g_MakerMode = 1;
    RunMore(0x123456);
    EXPECT_EQ(g_PaletteManager.GetColorCount(), count + 1);
    EXPECT_EQ(Frame()->PaletteBar().List()->count(), count + 1);

    // Maker mode is off again, so the colour added to palette 1 shows that the restriction
    // concerns palette zero alone.
    g_MakerMode = 0;
    g_PaletteManager.LoadPalette(1);
    const int other = g_PaletteManager.GetColorCount();
    RunMore(0x654321);
    EXPECT_EQ(g_PaletteManager.GetColorCount(), other + 1);
    SetPaletteColorSink(previous);
}

TEST_F(PaletteBarTest, ChosenColourGoesToTheActiveView)
{
    g_PaletteManager.LoadPalette(0);
    Frame()->PaletteBar().FillFromPalette();
    std::vector<uint32_t> colours;
    ColorCommandSink previous = SetPaletteColorSink([&](uint32_t color) { colours.push_back(color); });
    QListWidget* list = Frame()->PaletteBar().List();
    // Guards the access to row 12, as item() returns null past the end. The item's text is the
    // stored colour in decimal, 16711680 for 0xFF0000.
    ASSERT_GT(list->count(), 12);
    EXPECT_EQ(list->item(12)->text(), QString::number(0xFF0000));
    list->setCurrentRow(12); // red
    EXPECT_EQ(colours, std::vector<uint32_t>({ 0xFF0000 }));
    // Without a document window the colour goes nowhere.
    Execute(57602);
    // A different row is needed here: selecting row 12 again would be no change and prove nothing.
    list->setCurrentRow(9);
    EXPECT_EQ(colours.size(), 1u);
    SetPaletteColorSink(previous);
}

TEST_F(StartedProgram, DocumentWindowRunsThePaletteSettingDialog)
{
    DialogScriptScope script([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "208");
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(Execute(40058));
    EXPECT_EQ(script.Runs(), 1);
    Execute(57602);
    // The document window handles this command, so with the last document closed nobody takes it
    // and Execute returns false.
    EXPECT_FALSE(Execute(40058));
}

TEST(DesktopEntry, WrittenOnceAndAgainOnlyWhenChanged)
{
    const std::string data = std::getenv("XDG_DATA_HOME");
    // Both folders are removed so that the first call has everything to write. The result counts
    // the files written: two at first, none for the same path, and one for a new path, because the
    // program's path stands in the desktop entry and not in the MIME package.
    std::filesystem::remove_all(data + "/applications");
    std::filesystem::remove_all(data + "/mime");
    EXPECT_EQ(RegisterDesktopEntry("/opt/quorvinx/bin/quorvinx"), 2);
    const std::string entry = ReadBytes(data + "/applications/quorvinx.desktop");
    // The quotes keep a path with spaces together as one argument, and %f stands for a single file
    // to open.
    EXPECT_NE(entry.find("Exec=\"/opt/quorvinx/bin/quorvinx\" %f\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-quorvinx-document;"), std::string::npos);
    EXPECT_NE(
        ReadBytes(data + "/mime/packages/quorvinx.xml").find("<glob pattern=\"*.qvx\"/>"), std::string::npos);
    EXPECT_EQ(RegisterDesktopEntry("/opt/quorvinx/bin/quorvinx"), 0);
    EXPECT_EQ(RegisterDesktopEntry("/usr/bin/quorvinx"), 1);
}

} // namespace
