// Start-up's reference: the least a Qt program does to show a main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Empty main window");
    window.resize(640, 475);
    window.showMaximized();
    return application.exec();
}
