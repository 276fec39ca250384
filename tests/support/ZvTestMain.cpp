// main() of every Qt test binary: a QApplication on the offscreen platform
// (or on the test display for display tests) and a throw-away home, so no
// test ever touches the real one.
#include "ZvTestSupport.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == "xcb" && qEnvironmentVariable("DISPLAY").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zvtest::TempHome home; // process-wide; fixtures may nest their own
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("ZenvoraTest");
    QCoreApplication::setApplicationName("zvtest");
    return RUN_ALL_TESTS();
}
