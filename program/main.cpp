#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>

#include "app/MainFrame.h"
#include "app/QUORVINXApp.h"
#include "platform/Startup.h"
#include "program/ProgramCommands.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FixNumericLocale();
    IgnoreBrokenPipes();
    IgnoreFileSizeLimitSignal();
    QApplication::setApplicationName("QUORVINX");

    // The default settings files sit in share/quorvinx beside the program's own folder, in the
    // build as in an installation. Without them the program still runs on built-in defaults.
    // The palette file goes to the palette folder, which "QUORVINX.INI" may name.
    const std::string defaults = QCoreApplication::applicationDirPath().toStdString() + "/../share/quorvinx/";
    std::string error;
    if (!SeedDefaultFiles(defaults, error))
        std::fprintf(stderr, "quorvinx: %s\n", error.c_str());

    RegisterProgramCommands();
    CreateGlobalObjects();
    int code = 0;
    if (AfxGetApp()->InitInstance(QApplication::arguments())) {
        // The program lives as long as its main window, not as long as some window shows: the
        // cut window hides the main window, and dismissing a message box over it must not end
        // the program.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(AfxGetApp()->MainFrame(), &CMDIMainFrame::Closed, &app, &QCoreApplication::quit,
            Qt::QueuedConnection);
        // The desktop registration may start the desktop's database tools: it waits until the
        // window is up. A program in its build folder leaves the desktop alone.
        if (!IsBuildFolderProgram(QCoreApplication::applicationDirPath().toStdString())) {
            QTimer::singleShot(
                0, [] { RegisterDesktopEntry(QCoreApplication::applicationFilePath().toStdString()); });
        }
        code = QApplication::exec();
    }
    const int exitCode = AfxGetApp()->ExitInstance();
    DestroyGlobalObjects();
    return code != 0 ? code : exitCode;
}
