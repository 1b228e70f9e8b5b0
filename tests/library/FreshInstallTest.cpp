#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <string>

#include "WholeProgram.h"
#include "app/PanelToolBar.h"
#include "app/PathSettingDlg.h"
#include "library/GraphLibCatalog.h"
#include "library/GraphLibCatalogFixture.h"
#include "library/LibManagerDlg.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "resources/CommandIds.h"
#include "resources/DialogIds.h"

namespace {

using namespace graphlibtest;

// The program started on a fresh home with its default settings, as main() starts it.
class FreshInstall : public WholeProgram {
protected:
    void SetUp() override
    {
        WholeProgram::SetUp();
        m_startMessages = m_capture->Shown().size();
    }

    // Opens the library manager, types the file name and presses New.
    static void NewLibrary(const char* name)
    {
        DialogScriptScope script([&](QDialog& dialog) {
            dialog.show();
            auto* fileName = dialog.findChild<QComboBox*>("1249");
            fileName->lineEdit()->setFocus();
            QTest::keyClicks(fileName->lineEdit(), name);
            dialog.findChild<QPushButton*>("1134")->click();
            dialog.findChild<QPushButton*>("2")->click();
            return dialog.result();
        });
        ASSERT_TRUE(Execute(ID_GRAPHLIB_MANAGER));
        EXPECT_EQ(script.Runs(), 1);
    }
    size_t Messages() const { return m_capture->Shown().size() - m_startMessages; }

    size_t m_startMessages = 0;
};

// Start-up makes the program's own folders, so the library manager's New writes its library
// where the catalogue looks for it.
TEST_F(FreshInstall, StartUpMakesTheFoldersTheProgramWritesInto)
{
    const std::string home = ProgramFolder();
    EXPECT_TRUE(std::filesystem::is_directory(home + "DURVEN/MOUNTLIB"));
    EXPECT_TRUE(std::filesystem::is_directory(home + "DURVEN/MOUNT"));
    NewLibrary("signs");
    EXPECT_EQ(Messages(), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "DURVEN/MOUNTLIB/SIGNS.LIB"));
    ASSERT_EQ(g_GraphLibCatalog.Count(), 1u);
    std::string file;
    g_GraphLibCatalog.GetLibFileName(0, file);
    EXPECT_EQ(file, "SIGNS.LIB");
}

// A library that cannot be written is reported, never silently dropped.
TEST_F(FreshInstall, ALibraryThatCannotBeWrittenIsReported)
{
    // A file stands where the folder would be: nothing can be made below it.
    const std::string blocker = m_folders.Home() + "blocker";
    SettingsFolders::WriteText(blocker, "not a folder");
    ASSERT_TRUE(g_ProgramIni.WriteString("PATH", "MOUNTLIB", blocker + "/libraries/"));
    NewLibrary("signs");
    ASSERT_EQ(Messages(), 1u);
    const std::string text = m_capture->Shown().back().text;
    EXPECT_NE(text.find("SIGNS.LIB cannot be written"), std::string::npos) << text;
}

// OK in Path Setting with a new graph-library folder lists that folder's libraries at once, in
// the catalogue and in the graph-library panel.
TEST_F(FreshInstall, PathSettingRemountsTheGraphLibraries)
{
    MountFolder first(m_folders.Home() + "one/");
    first.Make("ALPHA.LIB", "Alpha", { { "Shapes", { kSquare } } });
    const std::string second = m_folders.Home() + "two/mountlib/";
    std::filesystem::create_directories(second);
    {
        MountFolder maker(m_folders.Home() + "two/");
        maker.Make("BETA.LIB", "Beta", { { "Arrows", { kArrow } } });
    }
    ASSERT_TRUE(g_ProgramIni.WriteString("PATH", "MOUNTLIB", first.Folder()));
    g_GraphLibCatalog.Mount();
    ASSERT_TRUE(Execute(ID_TOOL_GRAPHLIB));
    auto* panel = Frame()->PanelToolBar().GraphLibPanel();
    ASSERT_NE(panel, nullptr);
    auto* sources = panel->findChild<QComboBox*>("1400");
    ASSERT_NE(sources->findText("Alpha"), -1);

    DialogScriptScope script([&](QDialog& dialog) { return EditPathAndConfirm(dialog, 1, second); });
    ASSERT_TRUE(Execute(ID_PATH_SETTING));
    ASSERT_EQ(script.Runs(), 1);
    EXPECT_EQ(g_ProgramIni.ReadString("PATH", "MOUNTLIB", ""), second);
    ASSERT_EQ(g_GraphLibCatalog.Count(), 1u);
    std::string name;
    g_GraphLibCatalog.GetLibName(0, name);
    EXPECT_EQ(name, "Beta");
    EXPECT_EQ(sources->findText("Alpha"), -1);
    EXPECT_NE(sources->findText("Beta"), -1);
}

} // namespace
