// What a COMMIT keeps, and what the program says when it keeps nothing, with
// "Use Autocommit?" cleared: on the AS/400 host stand-in another user's files
// fail the statement that touches them, never the COMMIT after it; and where
// a COMMIT fails and the server rolls the unit of work back with it (a
// serializable unit of work another job's commit has made impossible), the
// SQL editor's Error row of a typed COMMIT and the error window of the Commit
// command say that every change since the last commit is gone, in AS/400 mode
// on the stand-in and in generic mode on PostgreSQL itself; a COMMIT refused
// as a statement, which ends nothing, says no such thing.
#include "HostEditorLogonTest.h"
#include "ServerEditorTest.h"

using namespace Ombrix40MainMod;

namespace {

const QLatin1String kLoss("Nothing was committed: the COMMIT failed and the server rolled back the unit of work, so "
                          "every change made in it since the last Commit or Rollback is gone.");

// The program's serializable unit of work reads w and writes two rows to t;
// another job's serializable unit of work reads t, writes w and commits
// first: the program's unit of work can no longer be committed.
void conflictWithAnotherJob(const std::function<QStringList(const QString &)> &run, const QString &t, const QString &w)
{
    EXPECT_EQ(run(QStringLiteral("INSERT INTO %1 (id) SELECT 1 + COUNT(*) FROM %2").arg(t, w)).value(0), "Complete");
    EXPECT_EQ(run(QStringLiteral("INSERT INTO %1 VALUES (2)").arg(t)).value(0), "Complete");
    const AdoConnectionPtr other = AdoConnection::create();
    other->setAutoCommit(false);
    other->Open(ServerEditorTest::serverConnectionString());
    other->Execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE"));
    other->Execute(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t));
    other->Execute(QStringLiteral("INSERT INTO %1 VALUES (1)").arg(w));
    other->CommitTrans();
    other->Close();
}

// The program's unit of work that another job made impossible, ended by a
// typed COMMIT in the SQL editor and by the Commit command: each says the
// failure and then the loss, nothing of the unit of work is kept, and the
// work after it is kept as usual. serializable, typed and committed, makes
// the next unit of work serializable. `conflict` is a word of the server's
// message for the conflict (the host's SQL0913, PostgreSQL's own words).
void expectEachFailedCommitSaysTheLoss(OdbcExec &db, const std::function<QStringList(const QString &)> &run,
    const QString &t, const QString &w, const QString &serializable, const QString &conflict)
{
    const auto kept = [&] { return db.scalar(QStringLiteral("select count(*) from %1").arg(t)).toInt(); };
    for (const bool typed : { true, false }) {
        SCOPED_TRACE(typed ? "a typed COMMIT" : "the Commit command");
        db.exec(QStringLiteral("delete from %1").arg(t));
        db.exec(QStringLiteral("delete from %1").arg(w));
        ErrDisplay::unload();
        EXPECT_EQ(run(serializable).value(0), "Complete");
        Commands::run(CommandId::CommitWork);
        conflictWithAnotherJob(run, t, w);
        QString said;
        if (typed) {
            const QStringList failed = run(QStringLiteral("COMMIT"));
            EXPECT_EQ(failed.value(0), "Error");
            said = failed.value(1);
        } else {
            Commands::run(CommandId::CommitWork);
            said = errorWindowText();
            EXPECT_TRUE(said.startsWith(QLatin1String("Commit: "))) << said.toStdString();
        }
        EXPECT_TRUE(said.contains(conflict) && said.contains(kLoss)) << said.toStdString();
        EXPECT_EQ(kept(), 0);
        EXPECT_EQ(run(QStringLiteral("INSERT INTO %1 VALUES (3)").arg(t)).value(0), "Complete");
        ErrDisplay::unload();
        Commands::run(CommandId::CommitWork);
        EXPECT_FALSE(ErrDisplay::exists()) << errorWindowText().toStdString();
        EXPECT_EQ(kept(), 1);
    }
}

class HostCommitTest : public HostEditorLogonTest
{
protected:
    HostCommitTest()
        : HostEditorLogonTest("SHC", [](const QString &library) {
            return QStringList { QStringLiteral("create table %1.t (id integer primary key)").arg(library),
                QStringLiteral("create table %1.w (id integer)").arg(library) };
        })
    {
    }
    int kept() { return db->scalar(lib("select count(*) from %1.t")).toInt(); }
};

} // namespace

// The guest's deferrable key and trigger are refused when made; its key and
// constraint trigger as the host has them fail the program user's INSERT at
// once, in the SQL editor, and Commit keeps the three rows written around it.
TEST_F(HostCommitTest, TheGuestsFilesFailTheirStatementAndCommitKeepsTheRest)
{
    const QString glib = QStringLiteral("SHG%1").arg(QCoreApplication::applicationPid() % 100000);
    OdbcExec guest(QStringLiteral("DSN=%1;UID=%2;PWD=%3")
                       .arg(dsn(), OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID")),
                           OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_PWD"))));
    ASSERT_TRUE(guest.connected()) << guest.lastError().toStdString();
    guest.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(glib));
    const auto g = [&glib](const char *sql) { return QString::fromUtf8(sql).arg(glib); };
    ASSERT_TRUE(guest.execAll({ g("CREATE SCHEMA %1"), g("GRANT USAGE ON SCHEMA %1 TO PUBLIC"),
        g("CREATE TABLE %1.PAR (K INTEGER PRIMARY KEY)"), g("CREATE TABLE %1.TRG (K INTEGER)"),
        g("CREATE FUNCTION %1.BOOM() RETURNS trigger LANGUAGE plpgsql AS "
          "$$ BEGIN RAISE EXCEPTION 'the guest''s check failed'; END $$") }))
        << guest.lastError().toStdString();
    for (const char *deferred : { "CREATE TABLE %1.CHILD (K INTEGER REFERENCES %1.PAR DEFERRABLE INITIALLY DEFERRED)",
             "CREATE CONSTRAINT TRIGGER LATE AFTER INSERT ON %1.TRG DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
             "EXECUTE FUNCTION %1.BOOM()" }) {
        EXPECT_FALSE(guest.exec(g(deferred))) << deferred;
        EXPECT_TRUE(guest.lastError().contains(QLatin1String("SQL0104 Token DEFERRABLE was not valid.")))
            << guest.lastError().toStdString();
    }
    ASSERT_TRUE(guest.execAll({ g("CREATE TABLE %1.CHILD (K INTEGER REFERENCES %1.PAR)"),
        g("CREATE CONSTRAINT TRIGGER LATE AFTER INSERT ON %1.TRG FOR EACH ROW EXECUTE FUNCTION %1.BOOM()"),
        g("GRANT INSERT ON %1.CHILD, %1.TRG TO PUBLIC") }))
        << guest.lastError().toStdString();

    EXPECT_EQ(run(lib("insert into %1.t values (1)")).value(0), "Complete");
    EXPECT_EQ(run(lib("insert into %1.t values (2)")).value(0), "Complete");
    const QStringList child = run(g("INSERT INTO %1.CHILD VALUES (99)"));
    EXPECT_EQ(child.value(0), "Error");
    EXPECT_TRUE(child.value(1).contains(QLatin1String("SQL0530"))) << child.value(1).toStdString();
    const QStringList trigger = run(g("INSERT INTO %1.TRG VALUES (1)"));
    EXPECT_EQ(trigger.value(0), "Error");
    EXPECT_TRUE(trigger.value(1).contains(QLatin1String("the guest's check failed"))) << trigger.value(1).toStdString();
    EXPECT_EQ(run(lib("insert into %1.t values (3)")).value(0), "Complete");
    ErrDisplay::unload();
    Commands::run(CommandId::CommitWork);
    EXPECT_FALSE(ErrDisplay::exists()) << errorWindowText().toStdString();
    EXPECT_EQ(kept(), 3);
    guest.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(glib));
}

// A COMMIT typed in the SQL editor, and the Commit command, that the server
// cannot keep: the failure's text and then the loss, the unit of work rolled
// back; the work after it is kept as usual. A COMMIT refused as a statement
// undoes only itself and speaks of no loss.
TEST_F(HostCommitTest, AFailedCommitSaysTheUnitOfWorkWasRolledBack)
{
    // The host's *RR, which the stand-in keeps for the job's next units of work.
    expectEachFailedCommitSaysTheLoss(
        *db, [this](const QString &sql) { return run(sql); }, lib("%1.t"), lib("%1.w"),
        QStringLiteral("SET TRANSACTION ISOLATION LEVEL RR"), QStringLiteral("SQL0913 Row or object"));
    db->exec(lib("delete from %1.t"));
    EXPECT_EQ(run(lib("insert into %1.t values (4)")).value(0), "Complete");
    const QStringList refused = run(QStringLiteral("COMMIT HOLDX"));
    EXPECT_EQ(refused.value(0), "Error");
    EXPECT_TRUE(refused.value(1).contains(QLatin1String("SQL0104 Token HOLDX was not valid.")))
        << refused.value(1).toStdString();
    EXPECT_FALSE(refused.value(1).contains(QLatin1String("rolled back"))) << refused.value(1).toStdString();
    Commands::run(CommandId::CommitWork);
    EXPECT_EQ(kept(), 1);
}

namespace {

// Generic mode on PostgreSQL itself (the stand-in's server, past its front
// end), with the driver's own default protocol.
class ServerCommitTest : public ServerEditorTest
{
protected:
    void SetUp() override
    {
        ServerEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString tag = QString::number(QCoreApplication::applicationPid() % 100000);
        m_t = QStringLiteral("shc%1_t").arg(tag);
        m_w = QStringLiteral("shc%1_w").arg(tag);
        db = std::make_unique<OdbcExec>(serverConnectionString());
        ASSERT_TRUE(db->connected()) << db->lastError().toStdString();
        ASSERT_TRUE(db->execAll({ QStringLiteral("drop table if exists %1, %2").arg(m_t, m_w),
            QStringLiteral("create table %1 (id integer primary key)").arg(m_t),
            QStringLiteral("create table %1 (id integer)").arg(m_w) }))
            << db->lastError().toStdString();
        openEditor(QString());
    }
    void TearDown() override
    {
        closeEditor();
        if (db)
            db->exec(QStringLiteral("drop table if exists %1, %2").arg(m_t, m_w));
        ServerEditorTest::TearDown();
    }

    QString m_t;
    QString m_w;
    std::unique_ptr<OdbcExec> db;
};

} // namespace

// The same on PostgreSQL in generic mode: the program asks the server, which
// began a new transaction after the failed COMMIT: the old one was rolled back.
TEST_F(ServerCommitTest, AFailedCommitSaysTheUnitOfWorkWasRolledBack)
{
    expectEachFailedCommitSaysTheLoss(
        *db, [this](const QString &sql) { return run(sql); }, m_t, m_w,
        QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL SERIALIZABLE"),
        QStringLiteral("serialize"));
}
