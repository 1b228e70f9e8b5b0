/*
 * Drives the path setting dialog against an INI file in a settings folder of the test's own. SetUp
 * writes the file and loads g_Language from it, Run shows the dialog modally while a script edits
 * rows through the list's in-place editor and clicks a button, and the tests then compare the
 * rows, the changed state and the file. The last test also keeps a copy of the file after each
 * edit and has an outside reader compare the copies with the untouched one. Row numbers in the
 * tests follow the order of the sections written by SetUp.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "IniJudge.h"
#include "app/PathSettingDlg.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsFixture.h"
#include "resources/DialogIds.h"
#include "text/Language.h"

namespace {

// Longer than any fixed path field the settings ever had.
const std::string kLongPalettes = "/srv/sign-shop/shared/settings/colour-palettes/customers/2026/north-wing/";
// 180 characters: 29 before the run of h, 150 of them and the closing slash.
const std::string kLongMount = "/srv/sign-shop/fonts/outline/" + std::string(150, 'h') + "/";

class PathSettingDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PATH has no MOUNTLIB key, so that row shows a default folder, and LANGUAGE1 has no
        // TTFMountPath, so it gives one row fewer than LANGUAGE0.
        SettingsFolders::WriteText(IniPath(),
            "[PATH]\nPALETTE=" + kLongPalettes
                + "\n"
                  "[LANGUAGE0]\nID=134\nNAME=Chinese\nTTFMountPath=C:\\DURVEN\\TTF\\GB\\\nMounts=2\n"
                  "MountName0=Song\nMountPath0=C:\\DURVEN\\MOUNT\\GB\\\nMountName1=Hei\nMountPath1="
                + kLongMount
                + "\n"
                  "[LANGUAGE1]\nID=0\nNAME=English\nMounts=1\nMountName0=Roman\nMountPath0=/fonts/roman/\n");
        g_Language.LoadFromIni();
    }
    // The language table is global; resetting it keeps these names and mounts out of later tests.
    void TearDown() override { g_Language = CLanguage(); }

    std::string IniPath() const { return m_folders.Home() + "QUORVINX.INI"; }

    // Runs the dialog through the script and returns the result.
    static int Run(const std::function<void(CPathSettingDlg&)>& script)
    {
        CPathSettingDlg dlg;
        // The script has to be in place before RunModalDialog, which returns only once the dialog
        // has ended.
        DialogScriptScope scope([&](QDialog& shown) {
            script(static_cast<CPathSettingDlg&>(shown));
            return shown.result();
        });
        return RunModalDialog(dlg);
    }

    // Edits the row's path in place and ends the edit with the key (Return confirms, Escape
    // cancels).
    static void EditPath(CPathSettingDlg& dlg, int row, const std::string& text, Qt::Key end)
    {
        QTreeWidget* list = dlg.findChild<QTreeWidget*>(QString::number(IDC_PATH_LIST));
        // A failed ASSERT leaves only this helper; the calling script goes on to its next line.
        ASSERT_NE(list, nullptr);
        list->editItem(list->topLevelItem(row), 0);
        // The line edit exists only while the item is being edited, so it is looked up after
        // editItem.
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromStdString(text));
        QKeyEvent press(QEvent::KeyPress, end, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        // The view takes a confirmed edit through a posted call.
        QCoreApplication::processEvents();
    }
    static void Click(QDialog& dlg, int id) { dlg.findChild<QPushButton*>(QString::number(id))->click(); }

    SettingsFolders m_folders;
};

TEST_F(PathSettingDlgTest, ListsEveryFolderWhole)
{
    struct Expected {
        std::string path;
        const char* kinds;
    };
    // In list order, which the row numbers of the other tests rely on: 0 palettes, 1 mount
    // library, 2 to 4 the first language, 5 the second.
    const Expected rows[] = {
        { kLongPalettes, "Palette" },
        { ProgramParentFolder() + "MOUNTLIB/", "Graphlib" },
        { "C:\\DURVEN\\TTF\\GB\\", "ChineseTTF Fonts" },
        { "C:\\DURVEN\\MOUNT\\GB\\", "ChineseSong Fonts" },
        { kLongMount, "ChineseHei Fonts" },
        // A language without a TrueType folder shows only its mount rows.
        { "/fonts/roman/", "EnglishRoman Fonts" },
    };
    Run([&](CPathSettingDlg& dlg) {
        QTreeWidget* list = dlg.PathList();
        ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(std::size(rows)));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            EXPECT_EQ(list->topLevelItem(i)->text(0).toStdString(), rows[i].path) << i;
            EXPECT_EQ(list->topLevelItem(i)->text(1).toStdString(), rows[i].kinds) << i;
        }
        EXPECT_EQ(list->headerItem()->text(0), "Path");
        EXPECT_EQ(list->headerItem()->text(1), "Kinds");
        EXPECT_FALSE(dlg.Changed());
        Click(dlg, IDC_DIALOG_CANCEL);
    });
}

TEST_F(PathSettingDlgTest, OkWithoutAConfirmedEditWritesNothing)
{
    const std::string before = SettingsFolders::ReadText(IniPath());
    // Key_unknown stands for no edit at all: the first pass cancels an edit, the second clicks OK
    // straight away.
    for (Qt::Key end : { Qt::Key_Escape, Qt::Key_unknown }) {
        const int result = Run([&](CPathSettingDlg& dlg) {
            if (end != Qt::Key_unknown)
                EditPath(dlg, 0, "/elsewhere/", end);
            EXPECT_FALSE(dlg.Changed());
            Click(dlg, IDC_DIALOG_OK);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(SettingsFolders::ReadText(IniPath()), before);
    }
}

// Each confirmed edit goes to its own key, whole; the folders nobody edited keep their text.
TEST_F(PathSettingDlgTest, OkStoresTheEditedFolders)
{
    const std::string longer = "/srv/" + std::string(300, 'x') + "/gb";
    struct Case {
        int row;
        std::string typed;
        std::string key;
        std::string stored;
    };
    // A missing end separator is added in the style of the path, "/" or "\\"; a path that has one
    // stays as typed, and an empty path becomes the program's parent folder.
    const Case cases[] = {
        { 0, "/data/palettes", "PATH|PALETTE", "/data/palettes/" },
        { 1, "D:\\LIB", "PATH|MOUNTLIB", "D:\\LIB\\" },
        { 2, "", "LANGUAGE0|TTFMountPath", ProgramParentFolder() },
        { 4, longer, "LANGUAGE0|MountPath1", longer + "/" },
        { 5, "/fonts/roman2/", "LANGUAGE1|MountPath0", "/fonts/roman2/" },
    };
    // The untouched file comes first, so files[i + 1] belongs to cases[i].
    std::vector<std::string> files { IniPath() + ".before" };
    std::filesystem::copy_file(IniPath(), files.back());
    for (const Case& c : cases) {
        // Writes the INI anew, so that each copy differs from the first by one edit; otherwise the
        // edits would add up and the comparison at the end would fail.
        SetUp();
        Run([&](CPathSettingDlg& dlg) {
            EditPath(dlg, c.row, c.typed, Qt::Key_Return);
            EXPECT_TRUE(dlg.Changed());
            EXPECT_EQ(dlg.PathList()->topLevelItem(c.row)->text(0).toStdString(), c.stored);
            Click(dlg, IDC_DIALOG_OK);
        });
        const size_t bar = c.key.find('|');
        EXPECT_EQ(CIniFile(IniPath()).ReadString(c.key.substr(0, bar), c.key.substr(bar + 1)), c.stored)
            << c.row;
        files.push_back(IniPath() + "." + std::to_string(c.row));
        std::filesystem::copy_file(IniPath(), files.back());
    }
    // The skip drops only the outside check; each case has been checked through CIniFile by now.
    if (!HaveIniJudge())
        GTEST_SKIP() << "python3 with configparser is not available";
    // The outside reader finds each edited key changed and every other value as it was.
    auto judged = JudgeIniFiles(files);
    ASSERT_EQ(judged.size(), files.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto expected = judged[0];
        expected[cases[i].key] = cases[i].stored;
        EXPECT_EQ(judged[i + 1], expected) << cases[i].row;
    }
}

} // namespace
