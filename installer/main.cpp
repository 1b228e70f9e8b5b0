#include <QApplication>

#include "installer/InstallerApp.h"

namespace {
CInstallerApp theApp;
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The installation runs to its end in InitInstance; false ends the program there.
    if (!theApp.InitInstance())
        return 0;
    return application.exec();
}
