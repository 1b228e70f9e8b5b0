#pragma once
// The program started as main() starts it, on fresh folders with the default files: a fixture
// for the tests that drive the whole window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/PaletteBar.h"
#include "app/QUORVINXApp.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXFrame.h"
#include "app/ToolsBar.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsFixture.h"
#include "resources/DialogIds.h"

// Message boxes are captured (the transform library is not there: one message).
class StartedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        SeedProgramFolder(QVX_BINARY_DIR "/share/quorvinx/", error);
        // The palettes live beside the program's folder.
        std::filesystem::create_directories(m_folders.Home() + "../PALETTE");
        std::filesystem::copy_file(
            QVX_BINARY_DIR "/share/quorvinx/PALETTE.INI", m_folders.Home() + "../PALETTE/PALETTE.INI");
        m_capture = std::make_unique<MessageBoxCapture>(ID_OK);
        CreateGlobalObjects();
        App()->InitInstance(m_arguments);
        // What the event loop would run right after start-up.
        QApplication::processEvents();
        CommandRouter::Instance().RunPosted();
    }
    void TearDown() override
    {
        if (App()) {
            while (!App()->Documents().empty()) {
                App()->Documents().back()->GetDocument()->SetModifiedFlag(false);
                App()->CloseDocument(App()->Documents().back());
            }
            App()->ExitInstance();
        }
        DestroyGlobalObjects();
        CQUORVINXApp::SetFileDialog({});
        m_capture.reset();
        g_MakerMode = 0;
    }

    static CQUORVINXApp* App() { return AfxGetApp(); }
    // Path Setting as the user drives it: the row's folder typed in place, Return, then OK.
    static int EditPathAndConfirm(QDialog& dialog, int row, const std::string& folder)
    {
        auto* list = dialog.findChild<QTreeWidget*>(QString::number(IDC_PATH_LIST));
        list->editItem(list->topLevelItem(row), 0);
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        EXPECT_NE(editor, nullptr);
        if (editor) {
            editor->setText(QString::fromStdString(folder));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(editor, &press);
            QCoreApplication::processEvents();
        }
        dialog.findChild<QPushButton*>(QString::number(IDC_DIALOG_OK))->click();
        return dialog.result();
    }
    static CMDIMainFrame* Frame() { return GetMainFrame(); }
    static bool Execute(int id) { return CommandRouter::Instance().Execute(id); }
    // The bars a document brings, each true when shown.
    static std::vector<bool> DocumentBars()
    {
        CMDIMainFrame* f = Frame();
        return { !f->StandardToolBar()->isHidden(), !f->ToolsBar().isHidden(), !f->PaletteBar().isHidden(),
            !f->ViewToolBar()->isHidden() };
    }

    SettingsFolders m_folders;
    QStringList m_arguments { "quorvinx" };
    std::unique_ptr<MessageBoxCapture> m_capture;
};
