/*
 * Runs the GUI tests under the C.UTF-8 locale, on Qt's offscreen platform unless QT_QPA_PLATFORM
 * already names one.
 */
#include "OdbcTestEnv.h"

#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OdbcTestEnv::init();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
