#pragma once
// Statements that set, end or go back in a unit of work and fail on the host
// stand-in, each undoing only itself as on the host: the rows written before
// stay and COMMIT keeps them. %1 is a library holding the table T (ID INTEGER
// PRIMARY KEY) and the procedure RBK, which writes the row -1, rolls its unit
// of work back and then signals SQLSTATE 75002 (failingUnitStatementsSetup).
#include <QString>
#include <QStringList>

#include <vector>

struct FailingUnitStatement
{
    const char *sql;
    const char *state;
    const char *message; // the part of the message every client hears alike
    // Run under autocommit, where the statement is a unit of work of its own,
    // instead of inside one: a procedure may end its unit of work only there.
    bool autocommit = false;
};

inline QStringList failingUnitStatementsSetup(const QString &library)
{
    return {
        QStringLiteral("create table %1.t (id integer primary key)").arg(library),
        QStringLiteral("CREATE PROCEDURE %1.RBK () LANGUAGE SQL BEGIN INSERT INTO %1.T VALUES (-1); ROLLBACK; "
                       "SIGNAL SQLSTATE '75002'; END")
            .arg(library),
    };
}

inline const std::vector<FailingUnitStatement> &failingUnitStatements()
{
    static const std::vector<FailingUnitStatement> cases = {
        // SAVEPOINT: a clause the host has and this host does not, a name that
        // is no name, none, two.
        { "SAVEPOINT S1 ON ROLLBACK RETAIN LOCKS", "42601", "SQL0104 Token ON was not valid." },
        { "SAVEPOINT 1S", "42601", "SQL0104 Token 1S was not valid." },
        { "SAVEPOINT", "42601", "SQL0104 Token" },
        { "SAVEPOINT S1 S2", "42601", "SQL0104 Token S2 was not valid." },
        { "SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS ON", "42601", "SQL0104 Token" },
        // RELEASE and ROLLBACK TO: of a savepoint that is not there, and words after it.
        { "RELEASE SAVEPOINT NOSUCH", "3B001",
            "SQL0880 SAVEPOINT NOSUCH does not exist or is invalid in this context." },
        { "RELEASE SAVEPOINT S1 S2", "42601", "SQL0104 Token S2 was not valid." },
        { "ROLLBACK TO SAVEPOINT NOSUCH X", "42601", "SQL0104 Token X was not valid." },
        { "ROLLBACK WORK TO SAVEPOINT 1S", "42601", "SQL0104 Token 1S was not valid." },
        // COMMIT and ROLLBACK with words the host does not take.
        { "COMMIT HOLDX", "42601", "SQL0104 Token HOLDX was not valid." },
        { "COMMIT WORK HOLD X", "42601", "SQL0104 Token" },
        { "ROLLBACK HOLDX", "42601", "SQL0104 Token HOLDX was not valid." },
        // A procedure that ends the unit of work it was called in: refused
        // inside one, and under autocommit its ROLLBACK undoes its own row and
        // its signal reaches the caller.
        { "CALL %1.RBK()", "2D528",
            "SQL0751 COMMIT or ROLLBACK not allowed in a procedure called inside a unit of work" },
        { "CALL %1.RBK()", "75002", "SQL0438 Application raised error", true },
    };
    return cases;
}
