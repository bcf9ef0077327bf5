#pragma once
// Statements that fail on the host stand-in in every way a statement can: the
// server's parser refuses the text, it fails as it runs, or the front end
// refuses it. %1 is a library holding the table T (ID INTEGER PRIMARY KEY) with
// the row 0 and the procedure SIG, which signals SQLSTATE 75001
// (failingStatementsSetup). A unit of work keeps what came before each.
#include <QString>
#include <QStringList>

#include <vector>

struct FailingStatement
{
    const char *sql;
    bool prepared; // with one marker, bound to 1
    const char *state;
    const char *message;
};

inline QStringList failingStatementsSetup(const QString &library)
{
    return {
        QStringLiteral("create table %1.t (id integer primary key)").arg(library),
        QStringLiteral("insert into %1.t values (0)").arg(library),
        QStringLiteral("CREATE PROCEDURE %1.SIG () LANGUAGE SQL BEGIN SIGNAL SQLSTATE '75001'; END").arg(library),
    };
}

inline const std::vector<FailingStatement> &failingStatements()
{
    static const std::vector<FailingStatement> cases = {
        // The server's parser refuses the text.
        { "SELEC 1 FROM SYSIBM.SYSDUMMY1", false, "42601", "SQL0104 Token SELEC was not valid." },
        { "SELECT 'abc FROM SYSIBM.SYSDUMMY1", false, "42603", "SQL0010 String constant beginning 'abc" },
        { "SELECT * FROM %1.T WHERE", false, "42601", "SQL0104 Token <END-OF-STATEMENT> was not valid." },
        { "UPDATE %1.T SET ID = WHERE ID = 0", false, "42601", "SQL0104 Token WHERE was not valid." },
        { "SELEC ? FROM SYSIBM.SYSDUMMY1", true, "42601", "SQL0104 Token SELEC was not valid." },
        // It fails as it runs.
        { "INSERT INTO %1.T VALUES (0)", false, "23505", "SQL0803 Duplicate key value specified." },
        { "INSERT INTO %1.T VALUES (? - 1)", true, "23505", "SQL0803 Duplicate key value specified." },
        { "SELECT * FROM %1.NOSUCH", false, "42704", "SQL0204 NOSUCH in %1 type *FILE not found." },
        { "SELECT * FROM %1.NOSUCH WHERE ID = ?", true, "42704", "SQL0204 NOSUCH in %1 type *FILE not found." },
        { "CALL %1.SIG()", false, "75001", "SQL0438 Application raised error" },
        { "SELECT 1 / 0 FROM SYSIBM.SYSDUMMY1", false, "22012", "SQL0802 Data conversion or data mapping error." },
        { "SELECT 1 / (? - 1) FROM SYSIBM.SYSDUMMY1", true, "22012", "SQL0802 Data conversion or data mapping error." },
        // A savepoint that is not there (the driver sets none of its own before these).
        { "ROLLBACK TO SAVEPOINT NOSUCH", false, "3B001",
            "SQL0880 SAVEPOINT NOSUCH does not exist or is invalid in this context." },
        { "RELEASE SAVEPOINT NOSUCH", false, "3B001",
            "SQL0880 SAVEPOINT NOSUCH does not exist or is invalid in this context." },
        // The front end refuses it.
        { "CREATE INDEX QGPL.TI ON %1.T (ID)", false, "42601", "SQL0104 Token QGPL was not valid." },
    };
    return cases;
}
