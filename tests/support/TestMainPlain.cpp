/*
 * Runs the tests without a Qt application, reporting skips as skipped.
 */
#include "TestExit.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return testExitCode(RUN_ALL_TESTS());
}
