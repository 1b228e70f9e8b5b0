#include <gtest/gtest.h>

#include <QApplication>

#include "platform/Startup.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets, fonts and the clipboard need an application object; tests run offscreen.
    QApplication app(argc, argv);
    FixNumericLocale();
    return RUN_ALL_TESTS();
}
