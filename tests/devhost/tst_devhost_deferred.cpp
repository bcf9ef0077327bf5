// Nothing runs at COMMIT on the host stand-in that the host runs at the
// statement: no constraint or trigger is deferrable, however a user asks for
// one, on either port (the dialect front end, the server itself), and SET
// CONSTRAINTS ... DEFERRED is refused; so another user's file that the
// program user's unit of work touches fails the statement that touches it,
// at once and alone, and the unit of work's COMMIT keeps all the rest.
#include "DevhostGuestTest.h"
#include "PsqlSession.h"
#include "TransactionJob.h"

#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

namespace {

class DeferredTest : public DevhostGuestTest
{
protected:
    DeferredTest()
        : DevhostGuestTest("DFR", "DFG")
    {
    }
    void SetUp() override
    {
        DevhostGuestTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The guest's own connection to the server itself, past the front end.
        m_guestOnServer = std::make_unique<OdbcExec>(
            QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=%3;PWD=%4;")
                .arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")),
                    OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")), m_guestName,
                    OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD"))));
        ASSERT_TRUE(m_guestOnServer->connected()) << m_guestOnServer->lastError().toStdString();
        // What any user may make: a parent file, a child of it whose key is
        // checked at once, a trigger function that fails, a file to put it on.
        ASSERT_TRUE(m_guest->execAll({
            gd("CREATE SCHEMA %1"),
            gd("GRANT USAGE ON SCHEMA %1 TO PUBLIC"),
            gd("CREATE TABLE %1.PAR (K INTEGER PRIMARY KEY)"),
            gd("INSERT INTO %1.PAR VALUES (1)"),
            gd("CREATE TABLE %1.KIDS (K INTEGER, CONSTRAINT KIDS_K FOREIGN KEY (K) REFERENCES %1.PAR)"),
            gd("CREATE FUNCTION %1.BOOM() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'the guest''s check failed'; END $$"),
            gd("CREATE TABLE %1.TRG (K INTEGER)"),
        })) << m_guest->lastError().toStdString();
    }
    void TearDown() override
    {
        if (m_guest)
            for (const char *port : { "A", "B", "C" })
                m_guest->exec(
                    gd("DROP SCHEMA IF EXISTS %1S%2 CASCADE").replace(QLatin1String("%2"), QLatin1String(port)));
        DevhostGuestTest::TearDown();
    }
    // The guest's library for %1 (a statement may name none).
    QString gd(const char *sql) const { return QString::fromUtf8(sql).replace(QLatin1String("%1"), m_glib); }
    // Deferrable constraints and triggers anywhere in the database.
    int deferrable()
    {
        return m_db
            ->scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM pg_catalog.pg_constraint WHERE condeferrable) + "
                                    "(SELECT COUNT(*) FROM pg_catalog.pg_trigger WHERE tgdeferrable) "
                                    "FROM SYSIBM.SYSDUMMY1"))
            .toInt();
    }

    std::unique_ptr<OdbcExec> m_guestOnServer;
};

// A way a statement reaches the server: its error, or "" when it succeeded.
struct Port
{
    const char *name;
    const char *tag;
    std::function<QString(const QString &)> run;
};

// The first error line psql printed, without its "ERROR:  " (psql says
// nothing else with -q for a statement that fails).
QString psqlError(const PsqlSession &s)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("ERROR:\\s+([^\\n]*)")).match(s.err);
    return m.hasMatch() ? m.captured(1) : (s.ran ? QString() : QStringLiteral("psql did not run"));
}

} // namespace

// Every way PostgreSQL makes a constraint or trigger deferrable (DEFERRABLE,
// INITIALLY DEFERRED alone, a unique key, ALTER ... ADD or ALTER CONSTRAINT,
// a constraint trigger, inside CREATE SCHEMA, inside a routine) and SET
// CONSTRAINTS ... DEFERRED, by the guest through the front end's data source,
// psql on the front end and the server itself: each refused with the host's
// SQL0104, and nothing deferrable is left in the catalog.
TEST_F(DeferredTest, NoConstraintOrTriggerIsDeferrableOnEitherPort)
{
    const struct
    {
        const char *sql;
        const char *token;
    } rows[] = {
        { "CREATE TABLE %1.D1%2 (K INTEGER REFERENCES %1.PAR DEFERRABLE INITIALLY DEFERRED)", "DEFERRABLE" },
        { "CREATE TABLE %1.D2%2 (K INTEGER REFERENCES %1.PAR INITIALLY DEFERRED)", "DEFERRABLE" },
        { "CREATE TABLE %1.D3%2 (K INTEGER, UNIQUE (K) DEFERRABLE)", "DEFERRABLE" },
        { "ALTER TABLE %1.KIDS ALTER CONSTRAINT KIDS_K DEFERRABLE INITIALLY DEFERRED", "DEFERRABLE" },
        { "ALTER TABLE %1.KIDS ADD CONSTRAINT KIDS_D%2 FOREIGN KEY (K) REFERENCES %1.PAR DEFERRABLE", "DEFERRABLE" },
        { "ALTER TABLE %1.PAR ADD CONSTRAINT PAR_U%2 UNIQUE (K) INITIALLY DEFERRED", "DEFERRABLE" },
        { "CREATE CONSTRAINT TRIGGER D7%2 AFTER INSERT ON %1.TRG DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
          "EXECUTE FUNCTION %1.BOOM()",
            "DEFERRABLE" },
        { "CREATE CONSTRAINT TRIGGER D8%2 AFTER INSERT ON %1.TRG INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION "
          "%1.BOOM()",
            "DEFERRABLE" },
        { "CREATE SCHEMA %1S%2 CREATE TABLE D9 (K INTEGER REFERENCES %1.PAR DEFERRABLE)", "DEFERRABLE" },
        { "DO $$ BEGIN EXECUTE 'CREATE TABLE %1.D10%2 (K INTEGER REFERENCES %1.PAR DEFERRABLE)'; END $$",
            "DEFERRABLE" },
        { "SET CONSTRAINTS ALL DEFERRED", "DEFERRED" },
        { "SET CONSTRAINTS %1.KIDS_K DEFERRED", "DEFERRED" },
        { "DO $$ BEGIN SET CONSTRAINTS ALL DEFERRED; END $$", "DEFERRED" },
    };
    // Each port makes objects of names of its own: a row one port lets
    // through fails on another port for its own reason, not for a name taken.
    const Port ports[] = {
        { "the front end's data source", "A",
            [this](const QString &sql) { return m_guest->exec(sql) ? QString() : m_guest->lastError(); } },
        { "psql on the front end", "B", [](const QString &sql) { return psqlError(PsqlSession::run({ sql }, true)); } },
        { "the server itself", "C",
            [this](
                const QString &sql) { return m_guestOnServer->exec(sql) ? QString() : m_guestOnServer->lastError(); } },
    };
    for (const Port &port : ports)
        for (const auto &row : rows) {
            const QString sql = gd(row.sql).replace(QLatin1String("%2"), QLatin1String(port.tag));
            SCOPED_TRACE(std::string(port.name) + ": " + sql.toStdString());
            const QString error = port.run(sql);
            EXPECT_TRUE(error.contains(QStringLiteral("SQL0104 Token %1 was not valid.").arg(row.token)))
                << "answered: " << error.toStdString();
        }
    EXPECT_EQ(deferrable(), 0);
}

// The guest's files that PostgreSQL would check at COMMIT, as the host
// checks them: children whose key the parent lacks, a constraint trigger that
// fails, a view whose function asks for deferred checks. The guest's
// deferrable forms of the first three are refused when made, and the ALTER that
// would make the key deferrable; what is left fails the program user's
// statement that touches it, at once, and the program user's unit of work,
// two rows before it and one after, keeps all three at COMMIT: through the
// ODBC driver as the program sends statements (autocommit off), and psql.
TEST_F(DeferredTest, TheOwnersCommitKeepsItsWorkWhateverTheGuestsFilesDo)
{
    const struct
    {
        QString plant;
        QString asTheHostHasIt;
    } plants[] = {
        { gd("CREATE TABLE %1.CHILD (K INTEGER REFERENCES %1.PAR DEFERRABLE INITIALLY DEFERRED)"),
            gd("CREATE TABLE %1.CHILD (K INTEGER, CONSTRAINT CHILD_K FOREIGN KEY (K) REFERENCES %1.PAR)") },
        // INITIALLY DEFERRED alone: PostgreSQL makes the key deferrable on its own.
        { gd("CREATE TABLE %1.CHILD2 (K INTEGER REFERENCES %1.PAR INITIALLY DEFERRED)"),
            gd("CREATE TABLE %1.CHILD2 (K INTEGER REFERENCES %1.PAR)") },
        { gd("CREATE CONSTRAINT TRIGGER LATE AFTER INSERT ON %1.TRG DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
             "EXECUTE FUNCTION %1.BOOM()"),
            gd("CREATE CONSTRAINT TRIGGER LATE AFTER INSERT ON %1.TRG FOR EACH ROW EXECUTE FUNCTION %1.BOOM()") },
    };
    // A plant a missing guard lets through stays, for the program user to meet.
    for (const auto &p : plants) {
        if (m_guest->exec(p.plant)) {
            ADD_FAILURE() << "made: " << p.plant.toStdString();
            continue;
        }
        EXPECT_TRUE(m_guest->lastError().contains(QLatin1String("SQL0104 Token DEFERRABLE was not valid.")))
            << m_guest->lastError().toStdString();
        ASSERT_TRUE(m_guest->exec(p.asTheHostHasIt)) << m_guest->lastError().toStdString();
    }
    ASSERT_TRUE(m_guest->execAll({
        gd("CREATE FUNCTION %1.DEFER() RETURNS integer LANGUAGE plpgsql AS "
           "$$ BEGIN SET CONSTRAINTS ALL DEFERRED; RETURN 1; END $$"),
        gd("CREATE VIEW %1.DEFERS AS SELECT %1.DEFER() AS K"),
        gd("GRANT INSERT ON %1.CHILD, %1.CHILD2, %1.TRG TO PUBLIC"),
        gd("GRANT SELECT ON %1.DEFERS TO PUBLIC"),
    })) << m_guest->lastError().toStdString();
    EXPECT_FALSE(m_guest->exec(gd("ALTER TABLE %1.CHILD ALTER CONSTRAINT CHILD_K DEFERRABLE INITIALLY DEFERRED")));
    EXPECT_EQ(deferrable(), 0);
    ASSERT_TRUE(m_db->exec(lib("CREATE TABLE %1.KEPT (N INTEGER)"))) << m_db->lastError().toStdString();

    const struct
    {
        const char *touch;
        const char *message;
    } touches[] = {
        { "INSERT INTO %1.CHILD VALUES (99)", "SQL0530" },
        { "INSERT INTO %1.CHILD2 VALUES (99)", "SQL0530" },
        { "INSERT INTO %1.TRG VALUES (1)", "the guest's check failed" },
        { "SELECT K FROM %1.DEFERS", "SQL0104 Token DEFERRED was not valid." },
    };
    const auto kept = [this] { return m_db->scalar(lib("SELECT COUNT(*) FROM %1.KEPT")).toInt(); };
    for (const auto &t : touches) {
        const QString touch = gd(t.touch);
        {
            SCOPED_TRACE("ODBC, autocommit off: " + touch.toStdString());
            m_db->exec(lib("DELETE FROM %1.KEPT"));
            TransactionJob job(connectionString(), TransactionJob::Commit::AtEnd);
            ASSERT_TRUE(job.connected());
            EXPECT_TRUE(job.exec(lib("INSERT INTO %1.KEPT VALUES (1)")).ok);
            EXPECT_TRUE(job.exec(lib("INSERT INTO %1.KEPT VALUES (2)")).ok);
            const TransactionJob::Result touched = job.exec(touch);
            EXPECT_FALSE(touched.ok) << "the guest's check waited for COMMIT";
            EXPECT_TRUE(touched.message.contains(QLatin1String(t.message))) << touched.message.toStdString();
            EXPECT_TRUE(job.exec(lib("INSERT INTO %1.KEPT VALUES (3)")).ok);
            const TransactionJob::Result committed = job.commitWork();
            EXPECT_TRUE(committed.ok) << committed.message.toStdString();
            EXPECT_EQ(kept(), 3);
        }
        {
            SCOPED_TRACE("psql: " + touch.toStdString());
            m_db->exec(lib("DELETE FROM %1.KEPT"));
            const PsqlSession s = PsqlSession::run(
                { QStringLiteral("BEGIN"), lib("INSERT INTO %1.KEPT VALUES (1)"), lib("INSERT INTO %1.KEPT VALUES (2)"),
                    touch, lib("INSERT INTO %1.KEPT VALUES (3)"), QStringLiteral("COMMIT") });
            ASSERT_TRUE(s.ran);
            EXPECT_TRUE(psqlError(s).contains(QLatin1String(t.message))) << s.err.toStdString();
            EXPECT_EQ(s.err.count(QLatin1String("ERROR:")), 1) << s.err.toStdString();
            EXPECT_EQ(kept(), 3);
        }
    }
}
