#pragma once
#include "OdbcTestEnv.h"

#include <gtest/gtest.h>

// Tests against the AS/400 host stand-in (devhost/start). Without a running
// cluster the test is skipped, visibly, unless the run demands the host.
class HostOdbcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OdbcTestEnv::hostAvailable()) {
            if (OdbcTestEnv::hostRequired())
                FAIL() << "the AS/400 host stand-in is not running (devhost/start) but the run requires it";
            GTEST_SKIP() << "no AS/400 host stand-in running: start it with devhost/start, or run scripts/test";
        }
    }

    static QString dsn() { return OdbcTestEnv::hostDsn(); }
    static QString user() { return OdbcTestEnv::hostUser(); }
    static QString password() { return OdbcTestEnv::hostPassword(); }
    static QString connectionString() { return OdbcTestEnv::hostConnectionString(); }
};
