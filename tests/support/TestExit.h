#pragma once

#include <gtest/gtest.h>

// The exit code of a test program: ctest's skip code (77) when every test ran
// clean and some were skipped, so that a skip is reported and not counted as a
// pass; RUN_ALL_TESTS()'s own code otherwise. The code alone decides: a program
// that fails after printing its summary (a leak found at exit, a crash while
// ending) is a failure whatever the summary said.
inline int testExitCode(int runAllTestsResult)
{
    if (runAllTestsResult == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return runAllTestsResult;
}
