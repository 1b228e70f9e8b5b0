#pragma once
// The application: the start-up of the program (global objects, settings, splash, system
// loading, main window, command line), its documents and their File commands, the recent-file
// list, and the exit. The program has one instance, made by CreateGlobalObjects.

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CommandRouter.h"
#include "text/TextLayout.h"

class CMDIMainFrame;
class CQUORVINXFrame;
class CQUORVINXDoc;
class QLabel;
class QPrinter;

// Maker mode: palette 0 may be edited, the "Reserve" popup is enabled, the makers' buttons of
// some dialogs show. Set once by the start-up.
extern uint32_t g_MakerMode;
// "AutoFill" and "AutoBD" of "SystemParam", read by the system loading. g_AutoFill belongs to
// the text layouts, which read it at every line (text/TextLayout.h).
extern uint32_t g_AutoBD;

// Maker mode is asked for by an argument that is exactly "/Durven" (the program's own path,
// the first argument, is not looked at).
bool IsMakerModeCommandLine(const QStringList& arguments);

// The splash window shown while the system loads: the picture of "logo.bmp" in the program
// folder, or the built-in one, and a progress text along the bottom (control 1184).
class CSplashDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSplashDlg(QWidget* parent = nullptr);
    // Shows the text in control 1184 and paints it at once.
    void SetProgressText(const QString& text);
    // Every text shown, in order.
    const QStringList& ProgressTexts() const { return m_texts; }
    // Whether the picture came from "logo.bmp".
    bool HasLogoFile() const { return m_bLogoFile; }
    QImage Picture() const;

private:
    QLabel* m_pPicture = nullptr;
    QLabel* m_pText = nullptr;
    QStringList m_texts;
    bool m_bLogoFile = false;
};

// The About box (command 57664).
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

// Gives the program's folder the default files of defaultsFolder that it lacks
// (SeedProgramFolder), and the palette folder the default "PALETTE.INI" when it has no palette
// file. A file already there is never touched. False, with the first reason in error, when the
// defaults folder is missing or a file cannot be copied; the others are still copied.
bool SeedDefaultFiles(const std::string& defaultsFolder, std::string& error);

// The global objects of the program in the order they come into being; destroyed in reverse.
// Objects kept as plain globals already are in their start state; the others are made here.
void CreateGlobalObjects();
void DestroyGlobalObjects();
// The names of the objects in the order of their making (and, after destruction, of their end).
const std::vector<std::string>& GlobalObjectsMade();
const std::vector<std::string>& GlobalObjectsDestroyed();

class CQUORVINXApp : public CCmdTarget {
public:
    CQUORVINXApp();
    ~CQUORVINXApp() override;

    // Loads parts of the system in the order 8, 1, 4, 2 (each when its bit is set), writing the
    // progress texts into the dialog when one is given.
    static void InitSystem(unsigned flags, class CSplashDlg* dialog = nullptr);
    // The last step of loading 2: the graph-library catalogue is rebuilt by the library part,
    // which hands its rebuild in here (it sits above the application).
    static void SetGraphLibCatalogReload(std::function<void()> reload);

    // The start-up; false ends the program. The arguments are the command line with the
    // program first.
    bool InitInstance(const QStringList& arguments);
    // Writes "TMState" and the recent-file list; the exit code.
    int ExitInstance();

    CMDIMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    // Open documents in the order they were opened.
    const std::vector<CQUORVINXFrame*>& Documents() const { return m_frames; }
    int DocumentCount() const { return static_cast<int>(m_frames.size()); }

    // File commands.
    CQUORVINXFrame* OnFileNew();
    void OnFileOpen();
    CQUORVINXFrame* OpenDocumentFile(const std::string& path);
    // Saves the document of the frame, asking for a name when it has none (or always for Save
    // As); false when it was not saved.
    bool DoSave(CQUORVINXFrame* frame, bool askName);
    // Closes the document of the frame, asking first when it is modified; false when the user
    // cancelled or the save failed.
    bool CloseDocument(CQUORVINXFrame* frame);
    // Asks to save every modified document; false when one stays open.
    bool SaveAllModified();
    // The frame says it is gone (its window closed).
    void FrameDestroyed(CQUORVINXFrame* frame);
    void OnAppAbout();
    // Print Setup: the printer, paper and orientation that printing starts from.
    void OnFilePrintSetup();
    // The printer settings chosen by Print Setup; null while it has not been used.
    QPrinter* PrinterSettings() const { return m_pPrinter.get(); }

    // The recent-file list (newest first, at most 4), section "Recent File List".
    const std::vector<std::string>& RecentFiles() const { return m_recent; }
    void AddToRecentFileList(const std::string& path);
    void LoadRecentFileList();
    void SaveRecentFileList() const;
    void OnOpenRecentFile(int id);

    // The file dialog: the chosen path, or empty when cancelled. Tests replace it.
    using FileDialog = std::function<std::string(bool open, const std::string& suggested)>;
    static FileDialog SetFileDialog(FileDialog dialog);

    // The splash of the running start-up (null outside steps 6 to 11).
    CSplashDlg* Splash() const { return m_pSplash.get(); }
    // Whether start-up showed its windows (false keeps them hidden for tests).
    void SetShowWindows(bool show) { m_bShowWindows = show; }

private:
    void AddFrame(std::unique_ptr<CQUORVINXDoc> document, const std::string& path);

    std::unique_ptr<CMDIMainFrame> m_pMainFrame;
    std::unique_ptr<CSplashDlg> m_pSplash;
    std::unique_ptr<QPrinter> m_pPrinter;
    std::vector<CQUORVINXFrame*> m_frames;
    std::vector<std::string> m_recent;
    int m_newCount = 0;
    bool m_bShowWindows = true;
};

// The one application object, or null before CreateGlobalObjects and after the end.
CQUORVINXApp* AfxGetApp();

// Registers the document type with the desktop for this user: a desktop entry opening qvx
// files with the program, and the file type "*.qvx". Writes only files that are missing or
// differ, then lets the desktop's databases know. Returns how many files were written.
int RegisterDesktopEntry(const std::string& programPath);

// True for a program started from the folder a build put it in (build/app, with the build's
// CMakeCache.txt one folder up): such a program does not register itself with the desktop,
// since the build folder is no place for the desktop to start it from; the install step
// registers the installed one.
bool IsBuildFolderProgram(const std::string& programFolder);
