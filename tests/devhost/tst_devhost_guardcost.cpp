// The owner-rights guard judges what a command made, changed or granted, and
// keeps the path it gives a routine: SYSROUTINES' SQL_PATH is the path the
// routine runs with, whichever way it was made or changed, and stays as it was
// set when a library on it is dropped (as the host keeps a routine's path);
// a GRANT still takes EXECUTE back from a routine that runs with its caller's
// rights, by whatever form it names the routine; and the stand-in's helper
// that writes a routine's rights reaches only what the running command made.
#include "DevhostLibraryTest.h"
#include "TransactionJob.h"

#include <gtest/gtest.h>

#include <memory>

class DevhostGuardCostTest : public DevhostLibraryTest
{
protected:
    DevhostGuardCostTest()
        : DevhostLibraryTest("GRC")
    {
    }
    // prosecdef and the search_path setting of the routine NAME of this
    // test's library ("t|search_path=..." or "f|"), as pg_proc keeps them.
    QString rightsOf(const QString &name)
    {
        return m_db
            ->scalar(QStringLiteral("SELECT CASE WHEN p.prosecdef THEN 't' ELSE 'f' END || '|' || "
                                    "coalesce((SELECT c FROM unnest(p.proconfig) c WHERE c LIKE 'search\\_path=%'), "
                                    "'') FROM pg_catalog.pg_proc p WHERE p.pronamespace = '%1'::regnamespace "
                                    "AND p.proname = '%2'")
                         .arg(m_lib.toLower(), name.toLower()))
            .toString();
    }
    // TEXT with %1, %2 ... replaced by the values in turn, each wherever it
    // stands (QString::arg numbers only the markers a text has).
    static QString fill(QString text, const QStringList &values)
    {
        for (int i = int(values.size()); i >= 1; --i)
            text.replace(QLatin1Char('%') + QString::number(i), values[i - 1]);
        return text;
    }
};

// Each row a routine made or changed one way, in a job whose path puts a
// library of its own (X) first; the path each row expects is that job's
// CURRENT PATH at the time, or the list an ALTER named (library Y and the
// test's), or, for a GRANT (which changes no routine's path), the path the
// routine was made in. Then X and Y are dropped: SYSROUTINES, SYSPROCS and
// SYSCAT.ROUTINES still give each path as it was set, X and Y included, and
// every routine still runs with its owner's rights and a path.
TEST_F(DevhostGuardCostTest, SqlPathIsThePathTheRoutineWasGivenWhicheverWayItWasMade)
{
    const QString x = m_lib + QLatin1Char('X');
    const QString y = m_lib + QLatin1Char('Y');
    m_extraLibs << x << y;
    ASSERT_TRUE(m_db->execAll({
        QStringLiteral("CREATE SCHEMA %1").arg(x),
        QStringLiteral("CREATE SCHEMA %1").arg(y),
        hostCommand(lib("CRTSRCPF FILE(%1/SRC) RCDLEN(112)")),
        lib("CREATE FUNCTION %1.R03 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N"),
        lib("CREATE FUNCTION %1.R04 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N"),
        lib("CREATE PROCEDURE %1.R05 (INOUT N INTEGER) LANGUAGE SQL BEGIN SET N = N + 1; END"),
        lib("CREATE FUNCTION %1.R06 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N"),
        lib("CREATE FUNCTION %1.R08 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N"),
        lib("CREATE FUNCTION %1.R09 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N"),
    })) << m_db->lastError().toStdString();
    const QString defaultPath = m_db->scalar(QStringLiteral("VALUES CURRENT PATH")).toString();
    ASSERT_FALSE(defaultPath.isEmpty());
    const QString quotedX = QLatin1Char('"') + x + QLatin1Char('"');
    const QString named = QStringLiteral("\"%1\",\"%2\"").arg(y, m_lib);
    enum class Expect { JobPath, Named, MadePath };
    struct Row
    {
        const char *way;
        const char *name;
        bool procedure;
        QStringList statements; // %1 this test's library, %2 the routine, %3 X, %4 Y
        Expect expect;
    };
    const Row rows[] = {
        { "CREATE FUNCTION", "R01", false,
            { "CREATE FUNCTION %1.%2 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 1" }, Expect::JobPath },
        { "CREATE PROCEDURE", "R02", true,
            { "CREATE PROCEDURE %1.%2 (INOUT N INTEGER) LANGUAGE SQL BEGIN SET N = N + 1; END" }, Expect::JobPath },
        { "CREATE OR REPLACE FUNCTION of one made in another path", "R03", false,
            { "CREATE OR REPLACE FUNCTION %1.%2 (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 3" },
            Expect::JobPath },
        { "ALTER FUNCTION ... SET search_path", "R04", false,
            { "ALTER FUNCTION %1.%2 (INTEGER) SET search_path = %4, %1" }, Expect::Named },
        { "ALTER PROCEDURE ... SET search_path", "R05", true,
            { "ALTER PROCEDURE %1.%2 (INTEGER) SET search_path = %4, %1" }, Expect::Named },
        { "ALTER FUNCTION ... SECURITY INVOKER (given its rights again, in this job's path)", "R06", false,
            { "ALTER FUNCTION %1.%2 (INTEGER) SECURITY INVOKER" }, Expect::JobPath },
        { "RUNSQLSTM of a member that makes a function", "R07", false,
            { "ADDPFM FILE(%1/SRC) MBR(MK)",
                "INSERT INTO %1.SRC (SRCSEQ, SRCDAT, SRCDTA) VALUES (1, 0, 'CREATE FUNCTION %1.%2 (N INTEGER)')",
                "INSERT INTO %1.SRC (SRCSEQ, SRCDAT, SRCDTA) VALUES (2, 0, '  RETURNS INTEGER LANGUAGE SQL')",
                "INSERT INTO %1.SRC (SRCSEQ, SRCDAT, SRCDTA) VALUES (3, 0, '  RETURN N + 7;')",
                "RUNSQLSTM SRCFILE(%1/SRC) SRCMBR(MK) COMMIT(*NONE)" },
            Expect::JobPath },
        { "GRANT EXECUTE on it (its path stays the one it was made in)", "R08", false,
            { "GRANT EXECUTE ON FUNCTION %1.%2 (INTEGER) TO PUBLIC" }, Expect::MadePath },
        { "ALTER FUNCTION ... RESET ALL (given its rights again, in this job's path)", "R09", false,
            { "ALTER FUNCTION %1.%2 (INTEGER) RESET ALL" }, Expect::JobPath },
    };
    QStringList expected;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.way);
        TransactionJob job(connectionString(), TransactionJob::Commit::Autocommit);
        ASSERT_TRUE(job.connected());
        const TransactionJob::Result set
            = job.exec(QStringLiteral("SET PATH = %1, %2, SYSTEM PATH, USER").arg(x, m_lib));
        ASSERT_TRUE(set.ok) << set.message.toStdString();
        const QString current = job.scalar(QStringLiteral("VALUES CURRENT PATH"));
        ASSERT_TRUE(current.contains(quotedX + QLatin1Char(','))) << current.toStdString();
        for (const QString &statement : row.statements) {
            QString sql = fill(statement, { m_lib, QString::fromLatin1(row.name), x, y });
            if (sql.startsWith(QLatin1String("ADDPFM")) || sql.startsWith(QLatin1String("RUNSQLSTM")))
                sql = hostCommand(sql);
            const TransactionJob::Result done = job.exec(sql);
            ASSERT_TRUE(done.ok) << sql.toStdString() << ": " << done.message.toStdString();
        }
        expected << (row.expect == Expect::JobPath ? current : row.expect == Expect::Named ? named : defaultPath);
    }
    ASSERT_TRUE(m_db->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(x))) << m_db->lastError().toStdString();
    ASSERT_TRUE(m_db->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(y))) << m_db->lastError().toStdString();
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.way);
        const QString name = QString::fromLatin1(row.name);
        QStringList reads { QStringLiteral(
            "SELECT SQL_PATH FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1' AND ROUTINE_NAME = '%2'") };
        reads << (row.procedure
                ? QStringLiteral(
                    "SELECT SQL_PATH FROM QSYS2.SYSPROCS WHERE ROUTINE_SCHEMA = '%1' AND ROUTINE_NAME = '%2'")
                : QStringLiteral(
                    "SELECT FUNC_PATH FROM SYSCAT.ROUTINES WHERE ROUTINESCHEMA = '%1' AND ROUTINENAME = '%2'"));
        for (const QString &read : reads)
            EXPECT_EQ(m_db->scalar(fill(read, { m_lib, name })).toString(), expected[i]) << read.toStdString();
        // The libraries dropped are still named where the routine was given them.
        EXPECT_EQ(expected[i].contains(quotedX), row.expect == Expect::JobPath) << expected[i].toStdString();
        EXPECT_EQ(expected[i].contains(QLatin1Char('"') + y + QLatin1Char('"')), row.expect == Expect::Named)
            << expected[i].toStdString();
        // Owner's rights, and the job's temporary schema last on the path
        // (the ALTER's own path too), so that no caller's temporary table
        // stands in for the owner's.
        const QString rights = rightsOf(name);
        EXPECT_TRUE(rights.startsWith(QLatin1String("t|search_path=")) && rights.endsWith(QLatin1String(", pg_temp")))
            << rights.toStdString();
    }
}

// A GRANT or REVOKE judges the routines it names, by every form of naming
// them: a routine that runs with its caller's rights (SET OPTION USRPRF =
// *USER, or a procedure that ends its own unit of work) is its owner's alone
// to run after each, and one that runs as its owner keeps its rights. A GRANT
// on a table names no routine and changes none.
TEST_F(DevhostGuardCostTest, AGrantJudgesEveryRoutineItNames)
{
    const QString guestUser = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
    if (guestUser.isEmpty())
        GTEST_SKIP() << "the host has no second user";
    const QString s = m_lib + QLatin1Char('S');
    m_extraLibs << s;
    ASSERT_TRUE(m_db->execAll({
        lib("GRANT USAGE ON SCHEMA %1 TO PUBLIC"),
        lib("CREATE TABLE %1.T (N INTEGER)"),
        lib("CREATE FUNCTION %1.ASUSER (N INTEGER) RETURNS INTEGER LANGUAGE SQL SET OPTION USRPRF = *USER "
            "RETURN N + 1"),
        lib("CREATE PROCEDURE %1.COMMITS (IN N INTEGER) LANGUAGE SQL BEGIN INSERT INTO %1.T VALUES (N); COMMIT; END"),
        lib("CREATE FUNCTION %1.ASOWNER (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 2"),
    })) << m_db->lastError().toStdString();
    const QString state = QStringLiteral(
        "SELECT string_agg(lower(p.proname) || ' ' || has_function_privilege('%2', p.oid, 'EXECUTE') || ' ' || "
        "p.prosecdef, ', ' ORDER BY p.proname) FROM pg_catalog.pg_proc p WHERE p.pronamespace = '%1'::regnamespace")
                              .arg(m_lib.toLower(), guestUser);
    // The routine that runs as its owner is everyone's to run (PostgreSQL's
    // default), as its owner; the others their owner's alone.
    const QString asMade = QStringLiteral("asowner true true, asuser false false, commits false false");
    ASSERT_EQ(m_db->scalar(state).toString(), asMade);
    const char *grants[] = {
        "GRANT EXECUTE ON FUNCTION %1.ASUSER (INTEGER) TO \"%2\"",
        "GRANT EXECUTE ON ROUTINE %1.ASUSER (INTEGER) TO PUBLIC",
        "GRANT ALL ON PROCEDURE %1.COMMITS (INTEGER) TO \"%2\" WITH GRANT OPTION",
        "GRANT EXECUTE ON FUNCTION %1.ASOWNER (INTEGER), %1.ASUSER (INTEGER) TO \"%2\"",
        "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 TO PUBLIC",
        "GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA %1 TO \"%2\"",
        "GRANT EXECUTE ON ALL ROUTINES IN SCHEMA %1 TO PUBLIC",
        "CREATE SCHEMA %3 GRANT EXECUTE ON ROUTINE %1.ASUSER (INTEGER), %1.COMMITS (INTEGER) TO PUBLIC",
        "REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 FROM PUBLIC",
        "GRANT SELECT ON %1.T TO \"%2\"",
    };
    for (const char *row : grants) {
        const QString grant = fill(QString::fromLatin1(row), { m_lib, guestUser, s });
        SCOPED_TRACE(grant.toStdString());
        ASSERT_TRUE(m_db->exec(grant)) << m_db->lastError().toStdString();
        EXPECT_EQ(m_db->scalar(state).toString(), asMade);
    }
    // The guest runs the owner's routine as its owner; the others not at all.
    std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    EXPECT_EQ(guest->scalar(lib("VALUES %1.ASOWNER(1)")).toInt(), 3) << guest->lastError().toStdString();
    EXPECT_FALSE(guest->exec(lib("VALUES %1.ASUSER(1)")));
    EXPECT_FALSE(guest->exec(lib("CALL %1.COMMITS(1)")));
}

// The helper that writes a routine's rights and path into its row runs with
// the stand-in's rights: it reaches only a routine the running command made or
// changed. Called as a statement by anyone, for another's routine or one's own,
// it is refused and the routine is as it was.
TEST_F(DevhostGuardCostTest, TheRightsHelperReachesOnlyWhatTheRunningCommandMade)
{
    ASSERT_TRUE(m_db->execAll({
        lib("GRANT USAGE ON SCHEMA %1 TO PUBLIC"),
        lib("CREATE FUNCTION %1.OWNED (N INTEGER) RETURNS INTEGER LANGUAGE SQL RETURN N + 1"),
        lib("GRANT EXECUTE ON FUNCTION %1.OWNED (INTEGER) TO PUBLIC"),
    })) << m_db->lastError().toStdString();
    const QString made = rightsOf(QStringLiteral("OWNED"));
    ASSERT_TRUE(made.startsWith(QLatin1String("t|search_path="))) << made.toStdString();
    const QString oid = m_db->scalar(QStringLiteral("SELECT p.oid FROM pg_catalog.pg_proc p WHERE p.pronamespace = "
                                                    "'%1'::regnamespace AND p.proname = 'owned'")
                                         .arg(m_lib.toLower()))
                            .toString();
    ASSERT_FALSE(oid.isEmpty());
    std::unique_ptr<OdbcExec> guest = openGuest();
    ASSERT_TRUE(guest && guest->connected());
    const QString guestLib = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")).toLower();
    const QString call = QStringLiteral("SELECT qsys.give_owner_rights(%1, '%2, pg_catalog, pg_temp', 'X')");
    for (OdbcExec *who : { guest.get(), m_db.get() }) {
        SCOPED_TRACE(who == guest.get() ? "guest" : "owner");
        EXPECT_FALSE(who->exec(call.arg(oid, guestLib)));
        EXPECT_EQ(rightsOf(QStringLiteral("OWNED")), made);
    }
    EXPECT_EQ(m_db->scalar(lib("SELECT SQL_PATH FROM QSYS2.SYSROUTINES WHERE ROUTINE_SCHEMA = '%1' AND "
                               "ROUTINE_NAME = 'OWNED'"))
                  .toString(),
        m_db->scalar(QStringLiteral("VALUES CURRENT PATH")).toString());
}
