// What reaches the server from the SQL editor's commands that take statements
// from the script: the script is read by the connected server's rules
// (SQLite's here, PostgreSQL's on the host stand-in's server), a lone statement
// without a ";" that ends it goes whole, and where the text is left open (a
// literal or a comment never closed) no command sends a text it would cut: it
// refuses with the reason.
#include "CodeEditor.h"
#include "CodeEditorLexer.h"
#include "CodeWindow.h"
#include "EditorTestHelpers.h"
#include "ErrDisplay.h"
#include "EventWait.h"
#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "RunnerWindows.h"
#include "ScopedSession.h"
#include "SqliteOdbcTest.h"
#include "StatementCodeText.h"
#include "frmDocument.h"
#include "ombEditorCls.h"
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/OmbError.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

QList<CodeWindow *> codeWindows()
{
    QList<CodeWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<CodeWindow *>(w))
            out << c;
    return out;
}

// The editor's commands over one connection string, the ODBC classes' connection included.
class EditorOn
{
public:
    EditorOn(ScopedSession &session, const QString &connectionString)
        : m_session(session)
    {
        RunnerWindows::registerWindows(&m_registrations);
        ErrDisplay::unload();
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open(connectionString);
        session->setMainConnection(main);
        auto env = std::make_shared<odbcenv>();
        env->Sql_Init();
        auto odbc = std::make_shared<odbccon>();
        odbc->DriverConnect(env, nullptr, connectionString, 0);
        session->setOdbcConnection(env, odbc);
        doc = std::make_unique<frmDocument>();
        doc->show();
    }
    ~EditorOn()
    {
        for (CodeWindow *w : codeWindows())
            delete w;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->isVisible() && w != doc.get() && w->objectName() != QLatin1String("ErrDisplay"))
                w->close();
        doc.reset();
        if (const std::shared_ptr<odbccon> odbc = m_session->MainOdbcConnection())
            odbc->Disconnect();
        m_session->setOdbcConnection(nullptr, nullptr);
        if (m_session->MainConnection()->State())
            m_session->MainConnection()->Close();
        ErrDisplay::unload();
    }
    void set(const QString &text, int caretLine)
    {
        for (CodeWindow *w : codeWindows())
            delete w;
        ErrDisplay::unload();
        doc->ClearLog();
        doc->editor()->setText(text);
        doc->editor()->setCaret(caretLine, 0);
    }
    // The texts the batch ran ("Run Statement" rows), or none when it did not start.
    QStringList runAll()
    {
        doc->ExecuteAllFromPos();
        QApplication::processEvents();
        QStringList sent;
        for (int r = 1; r < doc->history().rowCount(); ++r)
            if (doc->history().cellText(r, 1) == QLatin1String("Run Statement"))
                sent << doc->history().cellText(r, 2);
        return sent;
    }
    void trigger(const char *name)
    {
        QAction *a = doc->menuAction(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        a->trigger();
        QApplication::processEvents();
    }
    std::unique_ptr<frmDocument> doc;

private:
    ScopedSession &m_session;
    QObject m_registrations;
};

// What a command does with a text: sends these texts, or refuses with a reason
// holding `refusal`.
struct Outcome
{
    QStringList sent;
    const char *refusal = nullptr;
};

Outcome sends(QStringList texts)
{
    return { std::move(texts), nullptr };
}

Outcome refuses(const char *why)
{
    return { {}, why };
}

const char *const OpenComment = "comment opened on line 2 is never closed";
const char *const OpenString = "opened on line 2 is never closed";

struct TextCase
{
    const char *name;
    const char *text;
    int caretLine;
    Outcome f5;
    // Execute All From Cursor Pos, with the caret on caretLine and on the first line.
    Outcome allFromCaret;
    Outcome allFromTop;
};

// The texts of the table; %1 stands for the text itself where it is sent as written.
QList<TextCase> textCases()
{
    const QString asWritten = QStringLiteral("%1");
    return {
        { "lone, a literal over two lines holding ';'", "SELECT 'a\n;b' AS x", 1, sends({ asWritten }),
            sends({ asWritten }), sends({ asWritten }) },
        { "lone, ';' in a comment", "SELECT 1 AS x /* ; */", 0, sends({ "SELECT 1 AS x" }), sends({ "SELECT 1 AS x" }),
            sends({ "SELECT 1 AS x" }) },
        { "a statement after a literal over two lines", "SELECT 'a\n;b' AS x;\nSELECT 2;", 2, sends({ "SELECT 2" }),
            sends({ "SELECT 2" }), sends({ "SELECT 'a\n;b' AS x", "SELECT 2" }) },
        { "SQLite's own delimited names", "SELECT 1 AS [a--b];\nSELECT 2 AS `c/*d`;", 0,
            sends({ "SELECT 1 AS [a--b]" }), sends({ "SELECT 1 AS [a--b]", "SELECT 2 AS `c/*d`" }),
            sends({ "SELECT 1 AS [a--b]", "SELECT 2 AS `c/*d`" }) },
        { "SQLite's comments do not nest", "SELECT 1 /* a /* */ AS x;\nSELECT 2;", 1, sends({ "SELECT 2" }),
            sends({ "SELECT 2" }), sends({ "SELECT 1 AS x", "SELECT 2" }) },
        { "a statement before a comment left open", "SELECT 1 AS x;\nSELECT 2 /* ;", 0, sends({ "SELECT 1 AS x" }),
            refuses(OpenComment), refuses(OpenComment) },
        { "a statement before a literal left open", "SELECT 1 AS x;\nSELECT 'a ;", 0, sends({ "SELECT 1 AS x" }),
            refuses(OpenString), refuses(OpenString) },
        { "two statements", "SELECT 1 AS x; -- one\nSELECT '/*' AS y; /* two */", 1, sends({ "SELECT '/*' AS y" }),
            sends({ "SELECT '/*' AS y" }), sends({ "SELECT 1 AS x", "SELECT '/*' AS y" }) },
    };
}

QStringList expanded(const QStringList &texts, const QString &text)
{
    QStringList out;
    for (const QString &t : texts)
        out << (t == QLatin1String("%1") ? text : t);
    return out;
}

class StatementTextsTest : public SqliteOdbcTest
{
protected:
    ScopedSession session;
};

} // namespace

// Every command that takes statements from the script, over a table of texts
// SQLite reads in its own way, or that are left open.
TEST_F(StatementTextsTest, EachCommandSendsTheTextAsWrittenOrRefusesWithTheReason)
{
    EditorOn on(session, connectionString());
    for (const TextCase &c : textCases()) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        auto check = [&](const char *command, const Outcome &expected, const QStringList &sent) {
            SCOPED_TRACE(command);
            if (expected.refusal) {
                EXPECT_TRUE(sent.isEmpty()) << sent.join(" | ").toStdString();
                EXPECT_EQ(errOperation(), "Parse Error");
                EXPECT_TRUE(errDescription().contains(QString::fromUtf8(expected.refusal)))
                    << errDescription().toStdString();
            } else {
                EXPECT_EQ(sent, expanded(expected.sent, text));
                EXPECT_NE(errOperation(), "Parse Error") << errDescription().toStdString();
            }
        };

        on.set(text, c.caretLine);
        const QString f5 = on.doc->GetSqlStmt();
        check("F5", c.f5, f5.isEmpty() ? QStringList() : QStringList { f5 });
        on.set(text, c.caretLine);
        check("Execute All From Cursor Pos", c.allFromCaret, on.runAll());
        on.set(text, 0);
        check("Execute All", c.allFromTop, on.runAll());

        // The generators take the statement F5 takes, as written, or say the same.
        on.set(text, c.caretLine);
        on.trigger("mnuStatementWrapVB");
        const QList<CodeWindow *> windows = codeWindows();
        if (c.f5.refusal) {
            EXPECT_TRUE(windows.isEmpty());
            EXPECT_EQ(errOperation(), "Parse Error");
        } else {
            ASSERT_EQ(windows.size(), 1);
            EXPECT_TRUE(windows[0]->editor()->text().contains(
                QString(text.section(QLatin1Char('\n'), c.caretLine, c.caretLine)).section(QLatin1Char(';'), 0, 0)))
                << windows[0]->editor()->text().toStdString();
        }
        on.set(text, c.caretLine);
        QGuiApplication::clipboard()->setText("before");
        on.trigger("mnuStatementClass");
        if (c.f5.refusal) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
            EXPECT_TRUE(errDescription().contains(QString::fromUtf8(c.f5.refusal))) << errDescription().toStdString();
        } else {
            EXPECT_NE(errOperation(), "Parse Error");
        }
    }
}

namespace {

// The host stand-in's PostgreSQL itself, reached as a generic data source.
class StatementTextsPostgresTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_connectionString = QStringLiteral("Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=%2;"
                                            "UID=%3;PWD=%4;")
                                 .arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")),
                                     OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")), user(), password());
        m_schema = QStringLiteral("stx%1").arg(QCoreApplication::applicationPid() % 100000);
        db = std::make_unique<OdbcExec>(m_connectionString);
        ASSERT_TRUE(db->connected()) << db->lastError().toStdString();
        db->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_schema));
        ASSERT_TRUE(db->execAll({ QStringLiteral("create schema %1").arg(m_schema),
            QStringLiteral("create table %1.seen (n serial, q text)").arg(m_schema) }))
            << db->lastError().toStdString();
    }
    void TearDown() override
    {
        if (db)
            db->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_schema));
    }
    // What the server received, in order, as its own current_query() saw it.
    QStringList received()
    {
        QStringList out;
        for (const QList<QVariant> &row : db->query(QStringLiteral("select q from %1.seen order by n").arg(m_schema)))
            out << row.value(0).toString();
        db->exec(QStringLiteral("delete from %1.seen").arg(m_schema));
        return out;
    }
    QString dropSchema() const { return QStringLiteral("drop schema if exists %1 cascade").arg(m_schema); }
    QString m_connectionString;
    QString m_schema;
    ScopedSession session;
    std::unique_ptr<OdbcExec> db;
};

} // namespace

namespace {

// The program's own session on the server, watched from a connection of the
// test's own while a run goes on. A COPY ... FROM STDIN or TO STDOUT that
// reaches the server waits there for a copy stream the driver never speaks,
// and the driver waits for good, deaf to a cancel, a statement timeout and
// even to the session's end (psqlODBC loops on the copy state). So the watch,
// once it sees the session in such a COPY, ends the session, says what it
// saw and ends the test program at once: a run the program should have
// refused fails with its cause named, not at ctest's limit. A statement still
// running at the suite's limit for a fault (EventWait.h) ends it the same way, named.
class SessionWatch
{
public:
    // cleanup: what the test would drop at its end, run before the program ends.
    SessionWatch(const QString &connectionString, const AdoConnectionPtr &watched, const QString &cleanup)
    {
        const qint64 pid
            = watched->Execute(QStringLiteral("select pg_backend_pid()"))->Fields().Item(0).Value().toLongLong();
        m_thread = std::thread([this, connectionString, pid, cleanup] {
            OdbcExec db(connectionString);
            QElapsedTimer busy;
            static const QRegularExpression copy(QStringLiteral("^\\s*(/\\*.*?\\*/\\s*)*copy\\b"),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
            while (!m_stop && db.connected()) {
                const QList<QList<QVariant>> rows
                    = db.query(QStringLiteral("select state, query from pg_stat_activity where pid = %1").arg(pid));
                const bool active = !rows.isEmpty() && rows.first().value(0).toString() == QLatin1String("active");
                const QString query = active ? rows.first().value(1).toString() : QString();
                if (!active)
                    busy.invalidate();
                else if (!busy.isValid())
                    busy.start();
                const bool copying = copy.match(query).hasMatch();
                if (copying || (busy.isValid() && busy.elapsed() > eventwait::kLimitMs)) {
                    const QString cause = copying
                        ? QStringLiteral("the program sent \"%1\" to the server, which waits for the copy stream: the "
                                         "refusal of a COPY over the connection is missing (the driver would wait "
                                         "for good)")
                              .arg(query)
                        : QStringLiteral(
                            "the program's statement \"%1\" was still running at the suite's limit for a fault")
                              .arg(query);
                    db.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
                    if (!cleanup.isEmpty())
                        db.exec(cleanup);
                    std::fprintf(stderr, "%s: %s. The test program ends here.\n",
                        ::testing::UnitTest::GetInstance()->current_test_info()
                            ? ::testing::UnitTest::GetInstance()->current_test_info()->name()
                            : "tst_statementtexts",
                        qPrintable(cause));
                    std::fflush(stderr);
                    std::_Exit(EXIT_FAILURE);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~SessionWatch() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace

// The same rule against a real server: each statement records the text the
// server received (current_query()), so a cut text would show in the table.
TEST_F(StatementTextsPostgresTest, TheServerReceivesEachStatementWholeOrNothing)
{
    session->setAS400SpecificMode(false);
    EditorOn on(session, m_connectionString);
    const QString ins = QStringLiteral("INSERT INTO %1.seen (q) SELECT current_query()").arg(m_schema);
    const struct
    {
        const char *name;
        QString text;
        int caretLine;
        // What the server receives from F5 and from Execute All; empty: nothing, and the refusal's words.
        QStringList f5, all;
        const char *refusal;
    } cases[] = {
        { "lone, a nested comment holding ';'", ins + " /* a /* ; */ */", 0, { ins }, { ins }, nullptr },
        { "lone, a literal over two lines holding ';'", ins + " WHERE 'a\n;b' <> ''", 1,
            { ins + " WHERE 'a\n;b' <> ''" }, { ins + " WHERE 'a\n;b' <> ''" }, nullptr },
        { "lone, ';' in a plain comment", ins + " /* ; */", 0, { ins }, { ins }, nullptr },
        { "a nested comment holding ';'", ins + " /* a /* */ ; */;\n" + ins + ";", 0, { ins }, { ins, ins }, nullptr },
        { "a literal over lines", ins + " WHERE 'a\n;b' <> '';\n" + ins + ";", 2, { ins },
            { ins + " WHERE 'a\n;b' <> ''", ins }, nullptr },
        { "PostgreSQL's escapes and dollar quotes", ins + " WHERE E'it\\'s;' <> $$a;b$$;\n" + ins + ";", 0,
            { ins + " WHERE E'it\\'s;' <> $$a;b$$" }, { ins + " WHERE E'it\\'s;' <> $$a;b$$", ins }, nullptr },
        { "a literal going on on the next line", ins + " WHERE 'a'\n'b' = 'ab';\n" + ins + ";", 0,
            { ins + " WHERE 'a'\n'b' = 'ab'" }, { ins + " WHERE 'a'\n'b' = 'ab'", ins }, nullptr },
        { "a literal left open", ins + ";\n" + ins + " WHERE 'a ;", 1, {}, {}, "is never closed" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        on.set(c.text, c.caretLine);
        on.doc->ExecuteCurrentStatement();
        QApplication::processEvents();
        EXPECT_EQ(received(), c.f5);
        if (c.refusal) {
            EXPECT_EQ(errOperation(), "Parse Error");
        } else {
            EXPECT_EQ(on.doc->history().cellText(on.doc->history().rowCount() - 1, 1), "Complete")
                << on.doc->history().cellText(on.doc->history().rowCount() - 1, 2).toStdString();
        }
        on.set(c.text, 0);
        on.runAll();
        EXPECT_EQ(received(), c.all);
        if (c.refusal) {
            EXPECT_TRUE(errDescription().contains(QString::fromUtf8(c.refusal))) << errDescription().toStdString();
        }
    }

    // Make .Net Class prepares the lone statement as written: the server describes its column.
    on.set(QStringLiteral("SELECT 1 /* a /* ; */ */ AS x"), 0);
    QGuiApplication::clipboard()->setText("before");
    on.trigger("mnuStatementClass");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("private _x  as integer"))
        << QGuiApplication::clipboard()->text().toStdString() << errDescription().toStdString();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("/* a /* ; */ */"));
}

// The function and the DO block of PostgreSQL's documentation: with the caret on
// any line of the body, F5 and both batches send the whole statement, and the
// DELETE of the body never runs alone.
TEST_F(StatementTextsPostgresTest, ABodysStatementsNeverRunAlone)
{
    session->setAS400SpecificMode(false);
    ASSERT_TRUE(db->execAll({ QStringLiteral("create table %1.staging (n int)").arg(m_schema),
        QStringLiteral("insert into %1.staging select generate_series(1, 50)").arg(m_schema) }))
        << db->lastError().toStdString();
    EditorOn on(session, m_connectionString);
    const QString fn = QStringLiteral("CREATE OR REPLACE FUNCTION %1.purge() RETURNS void LANGUAGE plpgsql AS $$\n"
                                      "BEGIN\n  DELETE FROM %1.staging;\n  INSERT INTO %1.seen (q) VALUES ('purged');\n"
                                      "END\n$$;\nSELECT 1;")
                           .arg(m_schema);
    const QString doBlock = QStringLiteral("DO $$\nBEGIN\n  DELETE FROM %1.staging WHERE n < 0;\n"
                                           "  INSERT INTO %1.seen (q) SELECT current_query();\nEND $$;\nSELECT 2;")
                                .arg(m_schema);
    const QString doSent = doBlock.section(QLatin1Char(';'), 0, -3);
    auto rows = [&] {
        return db->query(QStringLiteral("select count(*) from %1.staging").arg(m_schema)).value(0).value(0).toInt();
    };
    // The function holds both statements when a call runs both: the table
    // emptied and the row logged; the table is filled again after.
    auto callHoldsTheBody = [&] {
        db->exec(QStringLiteral("select %1.purge()").arg(m_schema));
        const bool both = rows() == 0 && received() == QStringList { QStringLiteral("purged") };
        db->exec(QStringLiteral("insert into %1.staging select generate_series(1, 50)").arg(m_schema));
        return both;
    };
    for (int line = 0; line <= 5; ++line) {
        SCOPED_TRACE("caret line " + std::to_string(line));
        db->exec(QStringLiteral("drop function if exists %1.purge()").arg(m_schema));
        received();
        on.set(fn, line);
        on.doc->ExecuteCurrentStatement();
        QApplication::processEvents();
        EXPECT_EQ(rows(), 50);
        EXPECT_TRUE(callHoldsTheBody());
        on.set(fn, line);
        on.runAll();
        EXPECT_EQ(rows(), 50);
        EXPECT_TRUE(callHoldsTheBody());

        if (line > 4)
            continue; // below the block
        on.set(doBlock, line);
        on.doc->ExecuteCurrentStatement();
        QApplication::processEvents();
        EXPECT_EQ(received(), QStringList { doSent });
        on.set(doBlock, line);
        EXPECT_EQ(on.runAll(), (QStringList { doSent, QStringLiteral("SELECT 2") }));
        EXPECT_EQ(received(), QStringList { doSent });
        EXPECT_EQ(rows(), 50);
    }
    // From the line below the block only what is below runs.
    on.set(doBlock, 5);
    EXPECT_EQ(on.runAll(), QStringList { QStringLiteral("SELECT 2") });
    EXPECT_EQ(received(), QStringList());

    // Break Statement opens the whole block's lines, DELETE and all.
    on.set(doBlock, 2);
    on.trigger("mnuStatementWrapVB");
    const QList<CodeWindow *> windows = codeWindows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->editor()->text().contains("END $$")) << windows[0]->editor()->text().toStdString();
}

// A database whose strings take backslash escapes (standard_conforming_strings
// off from the session's start, as ALTER DATABASE ... SET would give it): the
// editor reads the script as the server does, its SET statements included, and
// a batch reads the rest anew where the server's setting changes otherwise
// (set_config); what psql cannot feed (COPY's copy stream) is refused before
// it is sent, and pg_dump's \restrict and \unrestrict are no statements.
TEST_F(StatementTextsPostgresTest, TheEditorReadsStringsAsTheServersSettingSays)
{
    session->setAS400SpecificMode(false);
    ASSERT_TRUE(db->execAll({ QStringLiteral("create table %1.staging (n int)").arg(m_schema),
        QStringLiteral("insert into %1.staging select generate_series(1, 50)").arg(m_schema) }))
        << db->lastError().toStdString();
    const QString ins = QStringLiteral("INSERT INTO %1.seen (q) SELECT current_query()").arg(m_schema);
    const QString del = QStringLiteral("DELETE FROM %1.staging").arg(m_schema);
    const QString setOn = QStringLiteral("SET standard_conforming_strings = on");
    const QString copyIn = QStringLiteral("COPY %1.seen (q) FROM stdin").arg(m_schema);
    const struct
    {
        const char *name;
        QString text;
        int caretLine;
        // What the server receives from F5 and the texts Execute All From Cursor Pos runs.
        QStringList f5, all;
        // F5's refusal, or the batch's error row, in words; null: none.
        const char *f5Refusal, *allError;
    } cases[] = {
        { "a literal whose backslash escapes its quote", ins + " WHERE 'a\\';\n" + del + ";\n--' <> ''", 1,
            { ins + " WHERE 'a\\';\n" + del + ";\n--' <> ''" }, { ins + " WHERE 'a\\';\n" + del + ";\n--' <> ''" },
            nullptr, nullptr },
        { "a script that sets it on", setOn + ";\n" + ins + " WHERE 'a\\' <> '';\n" + ins + ";\n--' <> '';", 1, {},
            { setOn, ins + " WHERE 'a\\' <> ''", ins }, "sets standard_conforming_strings", nullptr },
        { "a function sets it on as the batch runs",
            QStringLiteral("SELECT set_config('standard_conforming_strings', 'on', false) AS s;\n") + ins
                + " WHERE 'b\\' <> '';\n" + ins + ";\n--' <> '';",
            0, {},
            { QStringLiteral("SELECT set_config( 'standard_conforming_strings' , 'on' , false) AS s"),
                ins + " WHERE 'b\\' <> ''", ins },
            nullptr, nullptr },
        { "COPY FROM stdin with its data", copyIn + ";\nx\\ty\n\\.\n" + ins + ";", 1, {}, { copyIn },
            "COPY ... FROM STDIN", "COPY ... FROM STDIN" },
        { "COPY TO STDOUT", QStringLiteral("COPY (SELECT 1) TO STDOUT;\n") + ins + ";", 0, {},
            { QStringLiteral("COPY (SELECT 1) TO STDOUT") }, "COPY ... TO STDOUT", "COPY ... TO STDOUT" },
        { "pg_dump's restrict lines",
            QStringLiteral("\\restrict Q1w2E3\n") + setOn + ";\n" + ins + ";\n\\unrestrict Q1w2E3\n", 2, { ins },
            { setOn, ins }, nullptr, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The session's own setting, from its start; the program's connection alone.
        qputenv("PGOPTIONS", "-c standard_conforming_strings=off");
        std::optional<EditorOn> on;
        on.emplace(session, m_connectionString);
        qunsetenv("PGOPTIONS");
        ASSERT_EQ(session->MainConnection()->backslashEscapes(), std::optional<bool>(true));
        on->set(c.text, c.caretLine);
        {
            SessionWatch watch(m_connectionString, session->MainConnection(), dropSchema());
            on->doc->ExecuteCurrentStatement();
            QApplication::processEvents();
            watch.stop();
        }
        const QString lastRow = on->doc->history().rowCount() > 1
            ? on->doc->history().cellText(on->doc->history().rowCount() - 1, 2)
            : QString();
        EXPECT_EQ(received(), c.f5);
        if (c.f5Refusal) {
            EXPECT_TRUE(errDescription().contains(QString::fromUtf8(c.f5Refusal))
                || lastRow.contains(QString::fromUtf8(c.f5Refusal)))
                << errDescription().toStdString() << " / " << lastRow.toStdString();
        }
        on.reset();
        qputenv("PGOPTIONS", "-c standard_conforming_strings=off");
        on.emplace(session, m_connectionString);
        qunsetenv("PGOPTIONS");
        on->set(c.text, 0);
        {
            SessionWatch watch(m_connectionString, session->MainConnection(), dropSchema());
            EXPECT_EQ(on->runAll(), c.all);
            watch.stop();
        }
        const int last = on->doc->history().rowCount() - 1;
        if (c.allError) {
            EXPECT_EQ(on->doc->history().cellText(last, 1), "Error");
            EXPECT_TRUE(on->doc->history().cellText(last, 2).contains(QString::fromUtf8(c.allError)))
                << on->doc->history().cellText(last, 2).toStdString();
        } else {
            EXPECT_EQ(on->doc->history().cellText(last, 1), "End Batch")
                << on->doc->history().cellText(last, 2).toStdString();
        }
        received();
        EXPECT_EQ(
            db->query(QStringLiteral("select count(*) from %1.staging").arg(m_schema)).value(0).value(0).toInt(), 50);
    }
}

// Which COPY the program refuses: those whose rows go over the connection
// (STDIN and STDOUT, either word either way, as PostgreSQL's grammar takes
// them), never sent; every other statement reaches the server, which answers
// a COPY of a file or a program with its own refusal (the test's user may
// read and write no server files).
TEST_F(StatementTextsPostgresTest, OnlyACopyOverTheConnectionIsRefused)
{
    const QString t = m_schema + QStringLiteral(".seen");
    const struct
    {
        QString sql;
        bool refused;
        const char *serverSays; // what the server answers a statement that reaches it; null: it runs
    } cases[] = {
        { QStringLiteral("COPY %1 FROM STDIN").arg(t), true, nullptr },
        { QStringLiteral("copy %1 (n, q) from stdin with (format csv)").arg(t), true, nullptr },
        { QStringLiteral("COPY BINARY %1 FROM STDIN").arg(t), true, nullptr },
        { QStringLiteral("COPY %1 (q) FROM STDOUT").arg(t), true, nullptr },
        { QStringLiteral("/* FROM 'x' */ COPY (SELECT 'FROM STDIN' AS a, $$ TO 'f' $$ AS b) TO stdout"), true,
            nullptr },
        { QStringLiteral("COPY %1 TO STDIN").arg(t), true, nullptr },
        { QStringLiteral("COPY %1 FROM 'stdin'").arg(t), false, "pg_read_server_files" },
        { QStringLiteral("COPY %1 TO PROGRAM 'cat'").arg(t), false, "pg_execute_server_program" },
        { QStringLiteral("COPY (SELECT 1 FROM %1) TO '/tmp/stdout'").arg(t), false, "pg_write_server_files" },
        { QStringLiteral("SELECT 'COPY t FROM STDIN' AS a"), false, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open(m_connectionString);
        QString error;
        {
            SessionWatch watch(m_connectionString, main, dropSchema());
            try {
                main->Execute(c.sql);
            } catch (const OmbError &e) {
                error = e.description();
            }
            watch.stop();
        }
        if (c.refused) {
            EXPECT_TRUE(error.contains(QLatin1String("so the statement was not sent"))) << error.toStdString();
            EXPECT_EQ(main->Errors().Count(), 1);
        } else if (c.serverSays) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.serverSays))) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        main->Close();
    }
}

// Every TAB typed reaches the server as typed, whatever the command: in a
// literal, in JSON, in a function's body, in a text sent as written. The
// server's own current_query() and the rows it stored say what it received.
TEST_F(StatementTextsPostgresTest, EveryTabReachesTheServerAsTyped)
{
    session->setAS400SpecificMode(false);
    EditorOn on(session, m_connectionString);
    const QString t = m_schema + QStringLiteral(".seen");
    const QString ins = QStringLiteral("INSERT INTO %1 (q) SELECT current_query()").arg(t);
    const struct
    {
        const char *name;
        QString text;
        int caretLine;
        QString stored; // what the row holds; %1 for the text the server received
    } cases[] = {
        { "a literal", QStringLiteral("INSERT INTO %1 (n, q) VALUES (900, 'a\tb');\nSELECT 1;").arg(t), 0,
            QStringLiteral("a\tb") },
        { "JSON", QStringLiteral("INSERT INTO %1 (q) SELECT ('{\t\"one\": 1}'::json)::text;").arg(t), 0,
            QStringLiteral("{\t\"one\": 1}") },
        // Between words a TAB stays as typed; a line break or a blank at a
        // literal's side becomes one blank, as the splitter joins its pieces.
        { "the text the server received", ins + QStringLiteral("\tWHERE 'x\ty' <> '';\nSELECT 2;"), 0,
            ins + QStringLiteral("\tWHERE 'x\ty' <> ''") },
        { "a text sent as written", ins + QStringLiteral("\n\tWHERE 'x\ty' <> ''"), 1,
            ins + QStringLiteral("\n\tWHERE 'x\ty' <> ''") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        on.set(c.text, c.caretLine);
        on.doc->ExecuteCurrentStatement();
        QApplication::processEvents();
        EXPECT_EQ(received(), QStringList { c.stored });
        on.set(c.text, 0);
        on.runAll();
        EXPECT_EQ(received().value(0), c.stored);
    }
    // A function's body, TAB and all: what the function the server keeps returns.
    on.set(QStringLiteral("CREATE FUNCTION %1.tabbed() RETURNS text LANGUAGE plpgsql AS $$\nBEGIN\n\tRETURN "
                          "'x\ty';\nEND\n$$;\nSELECT 3;")
               .arg(m_schema),
        2);
    on.doc->ExecuteCurrentStatement();
    QApplication::processEvents();
    EXPECT_EQ(db->scalar(QStringLiteral("select %1.tabbed()").arg(m_schema)).toString(), QStringLiteral("x\ty"));
}

// psql's meta-commands in the editor: those that change no statement are
// passed over, each with a "Note" row before the statement's rows, and the
// statements below them run; a statement that uses a variable psql would
// fill in, or one below a meta-command that changes what psql sends, is
// refused with the reason, and nothing of it reaches the server.
TEST_F(StatementTextsPostgresTest, PsqlsMetaCommandsArePassedOverOrRefusedWithTheReason)
{
    session->setAS400SpecificMode(false);
    EditorOn on(session, m_connectionString);
    const QString ins = QStringLiteral("INSERT INTO %1.seen (q) SELECT current_query()").arg(m_schema);
    const QString script = QStringLiteral("\\set ON_ERROR_STOP on\n\\timing on\n") + ins + QStringLiteral(";\n")
        + QStringLiteral("\\set n 3\n") + ins + QStringLiteral(" WHERE :n > 0;\n") + ins
        + QStringLiteral(" WHERE 2 > 1;\n\\connect other\n") + ins + QStringLiteral(";\n");
    // F5 on the first statement: two notes, then the run.
    on.set(script, 2);
    on.doc->ExecuteCurrentStatement();
    QApplication::processEvents();
    EXPECT_EQ(received(), QStringList { ins });
    QStringList actions;
    for (int r = 1; r < on.doc->history().rowCount(); ++r)
        actions << on.doc->history().cellText(r, 1);
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.mid(0, 2), (QStringList { "Note", "Note" }));
    EXPECT_TRUE(on.doc->history().cellText(1, 2).contains("\\set ON_ERROR_STOP on"))
        << on.doc->history().cellText(1, 2).toStdString();
    EXPECT_EQ(actions.last(), "Complete");
    // The statement that uses :n: psql would send "3" in its place.
    on.set(script, 4);
    on.doc->ExecuteCurrentStatement();
    QApplication::processEvents();
    EXPECT_EQ(received(), QStringList());
    EXPECT_EQ(errOperation(), "Parse Error");
    EXPECT_TRUE(errDescription().contains("the value of its variable n")) << errDescription().toStdString();
    // The one below it uses none.
    on.set(script, 5);
    on.doc->ExecuteCurrentStatement();
    QApplication::processEvents();
    EXPECT_EQ(received(), QStringList { ins + QStringLiteral(" WHERE 2 > 1") });
    // Below \connect psql sends to another database.
    on.set(script, 7);
    on.doc->ExecuteCurrentStatement();
    QApplication::processEvents();
    EXPECT_EQ(received(), QStringList());
    EXPECT_TRUE(errDescription().contains("another database")) << errDescription().toStdString();
    // A batch over the variable's statement runs nothing and says why; one
    // that reaches below \connect likewise.
    on.set(QStringLiteral("\\set n 3\n") + ins + QStringLiteral(";\n") + ins + QStringLiteral(" WHERE :n > 0;\n"), 0);
    EXPECT_EQ(on.runAll(), QStringList());
    EXPECT_EQ(received(), QStringList());
    EXPECT_TRUE(errDescription().contains("the value of its variable n")) << errDescription().toStdString();
    on.set(script, 0);
    EXPECT_EQ(on.runAll(), QStringList());
    EXPECT_EQ(received(), QStringList());
    EXPECT_TRUE(errDescription().contains("another database")) << errDescription().toStdString();
}

// psql takes the lines after a COPY ... FROM STDIN up to "\." as its data,
// also when the server refuses the COPY (a query can only be copied TO): F5
// on such a line takes the COPY, which the program refuses before it is sent;
// after a COPY that reads no data (FROM PROGRAM) the lines are statements.
TEST_F(StatementTextsPostgresTest, TheLinesAfterACopyFromTheClientAreItsDataAsPsqlReadsThem)
{
    session->setAS400SpecificMode(false);
    EditorOn on(session, m_connectionString);
    const QString ins = QStringLiteral("INSERT INTO %1.seen (q) SELECT current_query()").arg(m_schema);
    const QString script = QStringLiteral("copy (select * from %1.seen) from stdin;\n").arg(m_schema) + ins
        + QStringLiteral(";\n\\.\nCOPY %1.seen (q) FROM PROGRAM stdin;\n").arg(m_schema) + ins
        + QStringLiteral(" WHERE true;\n");
    // A data line: the COPY, refused before it reaches the server.
    on.set(script, 1);
    {
        SessionWatch watch(m_connectionString, session->MainConnection(), dropSchema());
        on.doc->ExecuteCurrentStatement();
        QApplication::processEvents();
        watch.stop();
    }
    EXPECT_EQ(received(), QStringList());
    EXPECT_TRUE(on.doc->history().cellText(on.doc->history().rowCount() - 1, 2).contains("COPY ... FROM STDIN"))
        << on.doc->history().cellText(on.doc->history().rowCount() - 1, 2).toStdString();
    // Below the COPY FROM PROGRAM, which the server refuses and which reads no data.
    on.set(script, 4);
    on.doc->ExecuteCurrentStatement();
    QApplication::processEvents();
    EXPECT_EQ(received(), QStringList { ins + QStringLiteral(" WHERE true") });
}

// On a server whose strings take backslash escapes the editor colours the
// DELETE inside 'a\'; ... --' as the literal it is to the server, and, after
// the script's SET of the setting, as code again: its colours read the text
// as its commands do.
TEST_F(StatementTextsPostgresTest, TheEditorColoursTheScriptAsTheServerReadsIt)
{
    session->setAS400SpecificMode(false);
    // The editor language the program registers at start-up, whose colours follow a reader.
    ASSERT_EQ(Ombrix40MainMod::EditorAssist, nullptr);
    Ombrix40MainMod::EditorAssist = new ombEditorCls(QCoreApplication::applicationDirPath());
    const std::unique_ptr<ombEditorCls> assist(Ombrix40MainMod::EditorAssist);
    struct Forget
    {
        ~Forget() { Ombrix40MainMod::EditorAssist = nullptr; }
    } forget;
    qputenv("PGOPTIONS", "-c standard_conforming_strings=off");
    EditorOn on(session, m_connectionString);
    qunsetenv("PGOPTIONS");
    ASSERT_EQ(on.doc->editor()->languageName(), QStringLiteral("SQL2"));
    on.set(QStringLiteral("SELECT 'a\\';\nDELETE FROM staging;\n--' AS x;\nSET standard_conforming_strings = on;\n"
                          "SELECT 'b\\';\nDELETE FROM staging;\n--' AS y;"),
        0);
    CodeEditor *editor = on.doc->editor();
    editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, -1L);
    const auto styleAt = [editor](int line) {
        return int(editor->SendScintilla(
            QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(editor->positionFromLineColumn(line, 0))));
    };
    EXPECT_EQ(styleAt(1), CodeEditorLexer::String);
    EXPECT_EQ(styleAt(2), CodeEditorLexer::String);
    EXPECT_EQ(styleAt(5), CodeEditorLexer::Keyword);
    EXPECT_EQ(styleAt(6), CodeEditorLexer::Comment);
    // F5 sends what the colours show: the SELECT with the DELETE in its literal.
    on.doc->editor()->setCaret(1, 0);
    EXPECT_EQ(on.doc->GetSqlStmt(), QStringLiteral("SELECT 'a\\';\nDELETE FROM staging;\n--' AS x"));
}
