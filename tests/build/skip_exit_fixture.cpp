#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

// With OMB_FIXTURE_EXIT set the program ends with that code once its summary is
// printed, as a program does whose leak check or teardown fails at exit.
namespace {

void endWithFixtureCode()
{
    if (const char *code = std::getenv("OMB_FIXTURE_EXIT"))
        ::_exit(std::atoi(code));
}

const int registered = std::atexit(endWithFixtureCode);

TEST(SkipExitFixture, Skips)
{
    ASSERT_EQ(registered, 0);
    GTEST_SKIP() << "the fixture's test always skips";
}

} // namespace
