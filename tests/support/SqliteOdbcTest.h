#pragma once
#include "OdbcTestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

// A fresh, empty SQLite database behind the data source OdbcTestEnv::sqliteDsn()
// for every test.
class SqliteOdbcTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(OdbcTestEnv::sqliteDatabasePath()); }
    void TearDown() override { QFile::remove(OdbcTestEnv::sqliteDatabasePath()); }

    static QString dsn() { return OdbcTestEnv::sqliteDsn(); }
    static QString connectionString() { return OdbcTestEnv::sqliteConnectionString(); }
    static QString databasePath() { return OdbcTestEnv::sqliteDatabasePath(); }
};
