#include "OdbcTestEnv.h"
#include "ScriptedUserPrompt.h"
#include "TestExit.h"

#include <QCoreApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    OdbcTestEnv::init();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A question no test scripted fails that test instead of waiting for a user.
    ScriptedUserPrompt unscripted;
    return testExitCode(RUN_ALL_TESTS());
}
