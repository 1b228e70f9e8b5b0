#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <string>

#include "platform/ProgramFolder.h"
#include "platform/Startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FixNumericLocale();
    IgnoreBrokenPipes();
    QApplication::setApplicationName("QUORVINX");

    // The default settings files sit in share/quorvinx beside the program's own folder, in the
    // build as in an installation. Without them the program still runs on built-in defaults.
    const std::string defaults = QCoreApplication::applicationDirPath().toStdString() + "/../share/quorvinx/";
    std::string error;
    if (!SeedProgramFolder(defaults, error))
        std::fprintf(stderr, "quorvinx: %s\n", error.c_str());

    QMainWindow frame;
    frame.setWindowTitle("QUORVINX");
    frame.resize(1024, 768);
    frame.showMaximized();
    return app.exec();
}
