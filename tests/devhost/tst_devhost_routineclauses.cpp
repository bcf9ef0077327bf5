// A routine's SET clause is judged whenever a command gives it one, not only
// when the routine is made: ALTER FUNCTION, PROCEDURE and ROUTINE ... SET (and
// SET FROM CURRENT) of a setting a routine may not set are refused, as CREATE
// OR REPLACE is, and the program user's job that then reads the guest's view
// and calls its procedure goes on with its unit of work. RESET takes a
// setting away and is no setting of the job: it stays allowed.
#include "DevhostGuestTest.h"
#include "TransactionJob.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

class RoutineClausesTest : public DevhostGuestTest
{
protected:
    RoutineClausesTest()
        : DevhostGuestTest("RCL", "RCG")
    {
    }
    QString gr(const char *sql) const { return QString::fromUtf8(sql).arg(m_glib); }
};

} // namespace

TEST_F(RoutineClausesTest, ASetClauseGivenByAlterIsJudgedAsOneGivenByCreate)
{
    // Each catches an error of its own: with exit_on_error on, the caught
    // error would end the job that runs it.
    ASSERT_TRUE(m_guest->execAll({
        gr("CREATE SCHEMA %1"),
        gr("GRANT USAGE ON SCHEMA %1 TO PUBLIC"),
        gr("CREATE FUNCTION %1.F() RETURNS integer LANGUAGE plpgsql AS "
           "$$ BEGIN BEGIN PERFORM 1 / 0; EXCEPTION WHEN division_by_zero THEN NULL; END; RETURN 1; END $$"),
        gr("CREATE PROCEDURE %1.P() LANGUAGE plpgsql AS "
           "$$ BEGIN BEGIN PERFORM 1 / 0; EXCEPTION WHEN division_by_zero THEN NULL; END; END $$"),
        gr("CREATE VIEW %1.V AS SELECT %1.F() AS K"),
        gr("GRANT SELECT ON %1.V TO PUBLIC"),
        gr("GRANT EXECUTE ON FUNCTION %1.F() TO PUBLIC"),
        gr("GRANT EXECUTE ON PROCEDURE %1.P() TO PUBLIC"),
    })) << m_guest->lastError().toStdString();
    OdbcExec onServer(QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3;PWD=%4;")
                          .arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")),
                              OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")), m_guestName,
                              OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD"))));
    ASSERT_TRUE(onServer.connected()) << onServer.lastError().toStdString();
    const struct
    {
        const char *sql;
        bool refused;
    } rows[] = {
        { "ALTER FUNCTION %1.F() RESET exit_on_error", false },
        { "ALTER FUNCTION %1.F() RESET ALL", false },
        { "ALTER PROCEDURE %1.P() RESET ALL", false },
        { "ALTER FUNCTION %1.F() SET exit_on_error = on", true },
        { "ALTER FUNCTION %1.F() SET exit_on_error TO on", true },
        { "ALTER FUNCTION %1.F() SET exit_on_error FROM CURRENT", true },
        { "ALTER FUNCTION %1.F() STABLE SET exit_on_error = on", true },
        { "ALTER ROUTINE %1.F() SET exit_on_error = on", true },
        { "ALTER PROCEDURE %1.P() SET exit_on_error = on", true },
        { "ALTER ROUTINE %1.P() SET exit_on_error = on", true },
        { "ALTER FUNCTION %1.F() SET work_mem = '8MB'", true },
        { "CREATE OR REPLACE FUNCTION %1.F() RETURNS integer LANGUAGE plpgsql SET exit_on_error = on AS "
          "$$ BEGIN RETURN 1; END $$",
            true },
    };
    const struct
    {
        const char *name;
        OdbcExec *db;
    } ports[] = { { "the front end", m_guest.get() }, { "the server itself", &onServer } };
    for (const auto &port : ports)
        for (const auto &row : rows) {
            const QString sql = gr(row.sql);
            SCOPED_TRACE(std::string(port.name) + ": " + sql.toStdString());
            const bool done = port.db->exec(sql);
            EXPECT_EQ(done, !row.refused) << port.db->lastError().toStdString();
            if (row.refused) {
                EXPECT_TRUE(port.db->lastError().contains(QLatin1String("SQL0552 Not authorized to set ")))
                    << port.db->lastError().toStdString();
            }
        }
    const auto config = [this](const char *routine) {
        return m_guest
            ->scalar(gr("SELECT COALESCE(pg_catalog.array_to_string(proconfig, ';'), '') FROM pg_catalog.pg_proc "
                        "WHERE oid = '%1.%2'::regproc")
                         .arg(QString::fromLatin1(routine)))
            .toString();
    };
    EXPECT_FALSE(config("f").contains(QLatin1String("exit_on_error"))) << config("f").toStdString();
    EXPECT_FALSE(config("p").contains(QLatin1String("exit_on_error"))) << config("p").toStdString();

    // The program user's job reads the view and calls the procedure inside
    // its unit of work: the job goes on, and its COMMIT keeps its rows.
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.KEPT (N INTEGER)"))) << m_db->lastError().toStdString();
    TransactionJob job(connectionString(), TransactionJob::Commit::AtEnd);
    ASSERT_TRUE(job.connected());
    EXPECT_TRUE(job.exec(lib("INSERT INTO %1.KEPT VALUES (1)")).ok);
    for (const QString &statement : { gr("SELECT K FROM %1.V"), gr("CALL %1.P()") }) {
        const TransactionJob::Result r = job.exec(statement);
        EXPECT_TRUE(r.ok) << statement.toStdString() << ": " << r.message.toStdString();
    }
    EXPECT_TRUE(job.exec(lib("INSERT INTO %1.KEPT VALUES (2)")).ok);
    EXPECT_EQ(job.scalar(QStringLiteral("SELECT CURRENT_SETTING('exit_on_error') FROM SYSIBM.SYSDUMMY1")),
        QStringLiteral("off"));
    const TransactionJob::Result committed = job.commitWork();
    EXPECT_TRUE(committed.ok) << committed.message.toStdString();
    EXPECT_EQ(m_db->scalar(lib("SELECT COUNT(*) FROM %1.KEPT")).toInt(), 2);
}
