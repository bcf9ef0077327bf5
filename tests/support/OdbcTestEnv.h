#pragma once
#include <QString>

// Process-wide ODBC set-up for tests. init() runs once from the test main,
// before any ODBC call: it writes a throw-away odbc.ini, names it in ODBCINI and
// registers in it the SQLite test data source and, when a devhost cluster is
// running, the host data source copied from the host's own odbc.ini.
class OdbcTestEnv
{
public:
    static void init();

    static QString tempDir();
    // The SQLite data source "OmbrixTestSqlite", a database file under tempDir().
    static QString sqliteDsn() { return QStringLiteral("OmbrixTestSqlite"); }
    static QString sqliteDatabasePath();
    static QString sqliteConnectionString();

    // The AS/400 host stand-in; hostAvailable() is false when no cluster runs.
    static bool hostAvailable();
    // True when the run demands the host (scripts/test sets OMBRIX_REQUIRE_HOST=1).
    static bool hostRequired();
    static QString hostDsn();
    static QString hostUser();
    static QString hostPassword();
    static QString hostConnectionString();
    static QString hostEnvFile();
    // A variable the host's env file names (OMBRIX_HOST_GUEST_UID...), the
    // environment's own value first.
    static QString hostValue(const QString &name);
};
