#include <QApplication>
#include <QMainWindow>

#include "platform/Startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FixNumericLocale();
    IgnoreBrokenPipes();
    QApplication::setApplicationName("QUORVINX");

    QMainWindow frame;
    frame.setWindowTitle("QUORVINX");
    frame.resize(1024, 768);
    frame.showMaximized();
    return app.exec();
}
