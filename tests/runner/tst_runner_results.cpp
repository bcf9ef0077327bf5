// Every result a statement returns reaches the user: a statement returns rows
// when the driver says it has columns, whatever its first word (VALUES, TABLE,
// an INSERT ... RETURNING), and a CALL shows each result set it returns in a
// window of its own, under either procedure option. The procedure run status
// window shows what the server returned in OUT parameters, with each marker
// matched to its parameter where literals take some places.
#include "DriverDateCases.h"
#include "RunnerFixtures.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class RunnerResultsTest : public RunnerHostFixture
{
protected:
    void SetUp() override
    {
        RunnerHostFixture::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        session.changeOptions([](SessionOptions &o) { o.RecordsetCacheSize = 250; });
        lib = makeOwnLibrary(QStringLiteral("RRS"));
    }
    // The rows of each result window the run opened since `before`, a window's
    // rows as "v,v;v,v", windows joined by " || ".
    QString windowsSince(size_t before) const
    {
        QStringList out;
        for (size_t i = before; i < windows->windows.size(); ++i) {
            QStringList rows;
            for (const QStringList &r : windows->windows[i]->rows)
                rows << r.join(QLatin1Char(','));
            out << rows.join(QLatin1Char(';'));
        }
        return out.join(QStringLiteral(" || "));
    }
    // "Name=ReturnVal" of each row of the newest status window's grid.
    static QStringList statusParameters()
    {
        if (!findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults")))
            return { QStringLiteral("(no status window)") };
        const QStringList names = statusColumn(QStringLiteral("Name"));
        const QStringList values = statusColumn(QStringLiteral("ReturnVal"));
        QStringList shown;
        for (qsizetype row = 0; row < std::max(names.size(), values.size()); ++row)
            shown << names.value(row) + QLatin1Char('=') + values.value(row);
        return shown;
    }

    QString lib;
};

// One statement run as the SQL editor runs it: its windows' rows, or the error.
struct RowsCase
{
    const char *sql; // %1 the library
    const char *rows; // windowsSince() of the run; "" no window
    qint32 count; // the run's count: rows read, or rows changed
};

} // namespace

// VALUES in its forms, a sequence's next value, TABLE and INSERT ... RETURNING
// show their rows; statements without columns count the rows they changed.
// On the host stand-in (the program's data source) and on PostgreSQL itself
// through psqlODBC (generic mode).
TEST_F(RunnerResultsTest, StatementsThatReturnRowsShowThemWhateverTheirFirstWord)
{
    con->Execute(QStringLiteral("CREATE TABLE %1.T (ID INTEGER, NAME VARCHAR(10))").arg(lib));
    con->Execute(QStringLiteral("INSERT INTO %1.T VALUES (1, 'a'), (2, 'bb')").arg(lib));
    con->Execute(QStringLiteral("CREATE SEQUENCE %1.ORDSEQ START WITH 1").arg(lib));
    const RowsCase host[] = {
        { "VALUES 1", "1", 1 },
        { "VALUES NEXT VALUE FOR %1.ORDSEQ", "1", 1 },
        { "VALUES NEXT VALUE FOR %1.ORDSEQ", "2", 1 },
        { "VALUES (1, 'a'), (2, 'b')", "1,a;2,b", 2 },
        { "values 7", "7", 1 },
        { "  -- leading comment\n  VALUES 8", "8", 1 },
        { "/* a block */ VALUES (9)", "9", 1 },
        { "SELECT ID FROM %1.T ORDER BY ID", "1;2", 2 },
        { "INSERT INTO %1.T VALUES (3, 'ccc')", "", 1 },
        { "UPDATE %1.T SET NAME = 'x' WHERE ID >= 2", "", 2 },
        { "DELETE FROM %1.T WHERE ID = 3", "", 1 },
    };
    for (const RowsCase &c : host) {
        const QString sql = QString::fromUtf8(c.sql).replace(QStringLiteral("%1"), lib);
        SCOPED_TRACE(sql.toStdString());
        log.clear();
        const size_t before = windows->windows.size();
        EventRecorder &rec = start();
        rec.runner()->RunStatement(sql, con, true);
        EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
        EXPECT_EQ(windowsSince(before), QString::fromUtf8(c.rows));
        const bool rows = *c.rows != 0;
        EXPECT_EQ(rows ? rec.totalRecords : rec.recordsEffected, c.count);
        if (rows) {
            EXPECT_EQ(rec.runner()->StmtType, qint32(SQLStmtRunner::KindQuery));
        }
    }

    // PostgreSQL through its own driver, as generic mode reaches it.
    session->setAS400SpecificMode(false);
    const AdoConnectionPtr pg = AdoConnection::create();
    pg->Open(genericHostConnectionString(user(), password()));
    pg->Execute(QStringLiteral("CREATE TEMPORARY TABLE rr (id integer, name text)"));
    const RowsCase generic[] = {
        { "VALUES (1)", "1", 1 },
        { "VALUES (1, 'a'), (2, 'b')", "1,a;2,b", 2 },
        { "INSERT INTO rr VALUES (1, 'one'), (2, 'two') RETURNING id", "1;2", 2 },
        { "TABLE rr", "1,one;2,two", 2 },
        { "UPDATE rr SET name = 'z' WHERE id = 2 RETURNING name", "z", 1 },
        { "EXPLAIN (COSTS OFF) SELECT 1", "Result", 1 },
        { "INSERT INTO rr VALUES (3, 'three')", "", 1 },
        { "DELETE FROM rr", "", 3 },
    };
    for (const RowsCase &c : generic) {
        const QString sql = QString::fromUtf8(c.sql);
        SCOPED_TRACE("generic: " + sql.toStdString());
        log.clear();
        const size_t before = windows->windows.size();
        EventRecorder &rec = start();
        rec.runner()->RunStatement(sql, pg, true);
        EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
        EXPECT_EQ(windowsSince(before), QString::fromUtf8(c.rows));
        EXPECT_EQ(*c.rows ? rec.totalRecords : rec.recordsEffected, c.count);
    }
    windows.reset();
    pg->Close();
}

// CALLs of procedures that return none, one, two and three result sets, with
// and without OUT parameters, under both procedure options: every result set
// in a window of its own, in the order the procedure opened them.
TEST_F(RunnerResultsTest, CallShowsEveryResultSetUnderEitherProcedureOption)
{
    con->Execute(QStringLiteral("CREATE TABLE %1.CUST (NO INTEGER, NAME VARCHAR(20))").arg(lib));
    con->Execute(QStringLiteral("INSERT INTO %1.CUST VALUES (1, 'Acme'), (2, 'Bergmann'), (3, 'Corvo')").arg(lib));
    const struct
    {
        const char *name;
        const char *parameters;
        const char *body; // %1 the library
    } procedures[] = {
        { "NONE", "IN P INTEGER", "UPDATE %1.CUST SET NAME = NAME WHERE NO = P;" },
        { "OUTONLY", "IN P INTEGER, OUT N INTEGER", "SET N = P * 10;" },
        { "ONE", "IN P INTEGER",
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT NO, NAME FROM %1.CUST WHERE NO >= P ORDER BY NO; OPEN C1;" },
        { "CUSTINFO", "IN P INTEGER, OUT N INTEGER, OUT M VARCHAR(20)",
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT NAME FROM %1.CUST WHERE NO = P; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT COUNT(*) AS K FROM %1.CUST; "
            "SET N = P; SET M = 'm'; OPEN C1; OPEN C2;" },
        { "THREE", "",
            "DECLARE C1 CURSOR WITH RETURN FOR SELECT 1 AS A FROM SYSIBM.SYSDUMMY1; "
            "DECLARE C2 CURSOR WITH RETURN FOR SELECT NO FROM %1.CUST ORDER BY NO; "
            "DECLARE C3 CURSOR WITH RETURN TO CLIENT FOR SELECT 'z' AS Z FROM SYSIBM.SYSDUMMY1; "
            "OPEN C3; OPEN C1; OPEN C2;" },
    };
    for (const auto &p : procedures)
        con->Execute(QStringLiteral("CREATE PROCEDURE %1.%2 (%3) LANGUAGE SQL DYNAMIC RESULT SETS 3 BEGIN %4 END")
                         .arg(lib, QString::fromUtf8(p.name), QString::fromUtf8(p.parameters),
                             QString::fromUtf8(p.body).replace(QStringLiteral("%1"), lib)));
    const struct
    {
        const char *call; // %1 the library
        const char *windows; // windowsSince() of the run
    } calls[] = {
        { "CALL %1.NONE(1)", "" },
        { "CALL %1.OUTONLY(4, NULL)", "40" },
        { "CALL %1.ONE(2)", "2,Bergmann;3,Corvo" },
        { "CALL %1.CUSTINFO(1, NULL, NULL)", "Acme || 3" },
        { "CALL %1.THREE()", "z || 1 || 1;2;3" },
        { "CALL %1.THREE", "z || 1 || 1;2;3" },
    };
    for (const bool resultSets : { false, true }) {
        session.changeOptions([resultSets](SessionOptions &o) { o.ProcReturnsResultSet = resultSets; });
        for (const auto &c : calls) {
            const QString sql = QString::fromUtf8(c.call).replace(QStringLiteral("%1"), lib);
            SCOPED_TRACE(sql.toStdString() + (resultSets ? " (returns a result set)" : " (returns parameters)"));
            closeRunWindows();
            log.clear();
            const size_t before = windows->windows.size();
            EventRecorder &rec = start();
            rec.runner()->RunStatement(sql, con, true);
            EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
            EXPECT_EQ(windowsSince(before), QString::fromUtf8(c.windows));
            EXPECT_EQ(rec.runner()->ResultSetsShown(), qint32(windows->windows.size() - before));
            EXPECT_TRUE(findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults")));
        }
    }
}

// Rows of a result window as read by its cursor from here on, in batches.
QList<QStringList> readRest(FakeDataWindow &window, int batch)
{
    QList<QStringList> rest;
    TextRows sink(&rest);
    while (window.cursor && window.cursor->moreRows())
        if (window.cursor->readBatch(batch, sink) == 0)
            break;
    return rest;
}

// The numbers first..last, one row each, as a window shows them.
QList<QStringList> numbers(int first, int last)
{
    QList<QStringList> rows;
    for (int i = first; i <= last; ++i)
        rows << QStringList { QString::number(i) };
    return rows;
}

// The status window's list of result sets, without its heading.
QString resultSetLines()
{
    auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
    const auto *sets = status ? status->findChild<QLabel *>(QStringLiteral("lblResultSets")) : nullptr;
    return sets ? sets->text().section(QLatin1Char('\n'), 1) : QStringLiteral("(no status window)");
}

// The status window's "Read On", clicked where it is offered; false where it is not.
bool readOn()
{
    auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
    auto *key = status ? status->findChild<QPushButton *>(QStringLiteral("cmdReadOn")) : nullptr;
    if (!key || !key->isVisible())
        return false;
    QTest::mouseClick(key, Qt::LeftButton);
    // The next window opens once the read has reached the end.
    QApplication::processEvents();
    return true;
}

// A CALL whose first result sets are larger than a window's first batch shows
// the first at its first batch, as a query's window, and reads nothing more
// until the user reads on: the status window lists the sets still to come. Its
// rest read ("Read On", or the window's own batches), the next set's window
// opens, and so on; a read the user stops leaves the sets after it to come; a
// window closed with rows unread gives them up and the next set opens. Every
// row complete and in order. In the application's unit of work (the driver
// reads the cursors a block at a time) and under autocommit (it reads them
// whole), under both procedure options; then PostgreSQL's own procedure with
// refcursors through psqlODBC (FetchRefcursors).
TEST_F(RunnerResultsTest, ACallsResultSetsOpenEachOnceTheRowsBeforeItAreRead)
{
    con->Execute(QStringLiteral("CREATE TABLE %1.N (X INTEGER)").arg(lib));
    con->Execute(QStringLiteral("INSERT INTO %1.N SELECT G FROM TABLE(VALUES 1) AS Q(Y), generate_series(1, 20000) "
                                "AS S(G)")
                     .arg(lib));
    con->Execute(QStringLiteral("CREATE PROCEDURE %1.BIG3 () LANGUAGE SQL DYNAMIC RESULT SETS 3 BEGIN "
                                "DECLARE C1 CURSOR WITH RETURN FOR SELECT X FROM %1.N ORDER BY X; "
                                "DECLARE C2 CURSOR WITH RETURN FOR SELECT X FROM %1.N WHERE X <= 600 ORDER BY X; "
                                "DECLARE C3 CURSOR WITH RETURN FOR SELECT COUNT(*) AS K FROM %1.N; "
                                "OPEN C1; OPEN C2; OPEN C3; END")
                     .arg(lib));
    const QString all = QLocale::system().toString(20000);
    enum class Then { ReadOn, Batches, StopThenReadOn, Close };
    const struct
    {
        bool autocommit;
        bool resultSets; // ProcReturnsResultSet
        Then then; // how the user goes on from the first window
    } cases[] = {
        { false, true, Then::ReadOn },
        { false, false, Then::Batches },
        { false, true, Then::StopThenReadOn },
        { false, true, Then::Close },
        { true, true, Then::ReadOn },
        { true, false, Then::Close },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.autocommit ? "autocommit" : "unit of work")
            + (c.resultSets ? ", returns a result set" : ", returns parameters") + ", then "
            + (c.then == Then::ReadOn         ? "Read On"
                    : c.then == Then::Batches ? "the window's batches"
                    : c.then == Then::Close   ? "the window closed"
                                              : "a read stopped, then Read On"));
        con->setAutoCommit(c.autocommit);
        session.changeOptions([&c](SessionOptions &o) { o.ProcReturnsResultSet = c.resultSets; });
        closeRunWindows();
        log.clear();
        const size_t before = windows->windows.size();
        m_dropRunnerOnEnd = true;
        EventRecorder &rec = start();
        QString records;
        SQLStmtRunner *runner = rec.runner().get();
        QObject::connect(runner, &SQLStmtRunner::RunComplete, &registrations,
            [&records, runner] { records = runner->RecordsText(); });
        rec.runner()->RunStatement(QStringLiteral("CALL %1.BIG3()").arg(lib), con, true);
        ASSERT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
        // The first window at its first batch, as a query's; the others to come.
        ASSERT_EQ(windows->windows.size(), before + 1);
        FakeDataWindow &first = *windows->windows[before];
        EXPECT_EQ(first.rows, numbers(1, 249));
        EXPECT_EQ(first.cursor->rowsRead(), 249);
        EXPECT_EQ(records, QStringLiteral("249"));
        EXPECT_EQ(resultSetLines(),
            QStringLiteral("Result set 1: 249 records read, more to read\nResult sets 2 to 3: to come, once the rows "
                           "of result set 1 have been read"));

        switch (c.then) {
        case Then::ReadOn:
            ASSERT_TRUE(readOn());
            break;
        case Then::Batches:
            first.rows << readRest(first, 1000);
            QApplication::processEvents();
            break;
        case Then::StopThenReadOn:
            first.stopAt = 1000;
            ASSERT_TRUE(readOn());
            EXPECT_EQ(first.rows.size(), 1000);
            EXPECT_EQ(windows->windows.size(), before + 1);
            EXPECT_EQ(resultSetLines(),
                QStringLiteral("Result set 1: %1 records read, more to read\nResult sets 2 to 3: to come, once the "
                               "rows of result set 1 have been read")
                    .arg(QLocale::system().toString(1000)));
            first.stopAt = 0;
            ASSERT_TRUE(readOn());
            break;
        case Then::Close:
            first.closeByUser();
            QApplication::processEvents();
            break;
        }
        if (c.then == Then::Close) {
            EXPECT_EQ(first.rows, numbers(1, 249));
        } else {
            EXPECT_EQ(first.rows, numbers(1, 20000));
        }
        ASSERT_EQ(windows->windows.size(), before + 2);
        FakeDataWindow &second = *windows->windows[before + 1];
        EXPECT_EQ(second.rows, numbers(1, 249));
        EXPECT_EQ(first.resultSet, 1);
        EXPECT_EQ(second.resultSet, 2);
        EXPECT_EQ(resultSetLines(),
            (c.then == Then::Close ? QStringLiteral("Result set 1: 249 records read (window closed)")
                                   : QStringLiteral("Result set 1: %1 records").arg(all))
                + QStringLiteral("\nResult set 2: 249 records read, more to read\nResult set 3: to come, once the "
                                 "rows of result set 2 have been read"));

        // The second set read in the window's batches: the third opens at its end.
        EXPECT_EQ(readRest(second, 248), numbers(250, 600));
        QApplication::processEvents();
        ASSERT_EQ(windows->windows.size(), before + 3);
        EXPECT_EQ(windows->windows[before + 2]->rows, QList<QStringList>({ { "20000" } }));
        EXPECT_EQ(windows->windows[before + 2]->resultSet, 3);
        EXPECT_TRUE(resultSetLines().endsWith(QStringLiteral("Result set 2: 600 records\nResult set 3: 1 record")))
            << resultSetLines().toStdString();
        EXPECT_FALSE(readOn());
        // The unit of work the cursors live in goes on after them.
        con->Execute(QStringLiteral("VALUES 1"));
        if (!c.autocommit)
            con->RollbackTrans();
        QObject::disconnect(runner, nullptr, &registrations, nullptr);
        recorder.reset();
    }
    con->setAutoCommit(true);

    // PostgreSQL's procedure of two refcursors through its own driver, which reads them.
    session->setAS400SpecificMode(false);
    const AdoConnectionPtr pg = AdoConnection::create();
    pg->Open(genericHostConnectionString(user(), password()) + QStringLiteral("UseDeclareFetch=1;FetchRefcursors=1"));
    pg->setAutoCommit(false);
    pg->Execute(QStringLiteral("CREATE PROCEDURE pg_temp.big2(INOUT a refcursor, INOUT b refcursor) LANGUAGE plpgsql "
                               "AS $$ BEGIN OPEN a FOR SELECT g FROM generate_series(1, 20000) g; "
                               "OPEN b FOR SELECT 'second' AS s; END $$"));
    closeRunWindows();
    const size_t before = windows->windows.size();
    EventRecorder &rec = start();
    rec.runner()->RunStatement(QStringLiteral("CALL pg_temp.big2(NULL, NULL)"), pg, true);
    ASSERT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
    ASSERT_EQ(windows->windows.size(), before + 1);
    FakeDataWindow &first = *windows->windows[before];
    EXPECT_EQ(first.rows, numbers(1, 249));
    // Nothing says how many result sets the call returned.
    EXPECT_EQ(resultSetLines(),
        QStringLiteral("Result set 1: 249 records read, more to read\nFurther result sets, if the call returned "
                       "any: to come, once the rows of result set 1 have been read"));
    ASSERT_TRUE(readOn());
    EXPECT_EQ(first.rows, numbers(1, 20000));
    ASSERT_EQ(windows->windows.size(), before + 2);
    EXPECT_EQ(windows->windows[before + 1]->rows, QList<QStringList>({ { "second" } }));
    EXPECT_EQ(resultSetLines(), QStringLiteral("Result set 1: %1 records\nResult set 2: 1 record").arg(all));
    recorder.reset();
    windows.reset();
    pg->RollbackTrans();
    pg->Close();
}

// CALL P2O('A00', ?, ?) of a procedure with one IN and two OUT parameters:
// the markers are the OUT parameters at their places, and the status window
// shows what the server returned in them, not the values bound, whatever
// takes the other places (literals, comments, a "?" inside a literal), under
// both procedure options.
TEST_F(RunnerResultsTest, RunStatusShowsTheValuesTheServerReturned)
{
    con->Execute(QStringLiteral("CREATE PROCEDURE %1.P2O (IN DEPT CHAR(3), OUT N INTEGER, OUT NAME VARCHAR(30)) "
                                "LANGUAGE SQL BEGIN SET N = CASE WHEN DEPT = 'A00' THEN 2 ELSE 0 END; "
                                "SET NAME = 'SPIFFY COMPUTER'; END")
                     .arg(lib));
    con->Execute(QStringLiteral("CREATE PROCEDURE %1.PIO (IN A INTEGER, INOUT B INTEGER, IN C VARCHAR(10), "
                                "OUT D VARCHAR(20)) LANGUAGE SQL BEGIN SET B = B + A; SET D = C || '!'; END")
                     .arg(lib));
    const struct
    {
        const char *call; // %1 the library
        QStringList bound; // typed into the dialog, one per marker
        QStringList shown; // "Name=ReturnVal" of the status window
    } cases[] = {
        { "CALL %1.P2O('A00', ?, ?)", { "55", "bound text" }, { "N=2", "NAME=SPIFFY COMPUTER" } },
        { "CALL %1.P2O(?, ?, ?)", { "A00", "55", "bound text" }, { "DEPT=A00", "N=2", "NAME=SPIFFY COMPUTER" } },
        { "CALL %1.P2O('B?1', ?, ?)", { "55", "bound text" }, { "N=0", "NAME=SPIFFY COMPUTER" } },
        { "CALL %1.P2O(/* ?, */ 'A00', ?, ?)", { "55", "bound text" }, { "N=2", "NAME=SPIFFY COMPUTER" } },
        { "CALL %1.P2O('A' || '00', ?, ?)", { "55", "bound text" }, { "N=2", "NAME=SPIFFY COMPUTER" } },
        { "CALL %1.PIO(1, ?, 'x', ?)", { "41", "bound" }, { "B=42", "D=x!" } },
        // The INOUT B written as a literal: the driver fills D from B's place.
        { "CALL %1.PIO(?, 10, ?, ?)", { "5", "y", "bound" }, { "A=5", "C=y", "D=y!" } },
    };
    for (const bool resultSets : { true, false }) {
        session.changeOptions([resultSets](SessionOptions &o) { o.ProcReturnsResultSet = resultSets; });
        for (const auto &c : cases) {
            const QString sql = QString::fromUtf8(c.call).replace(QStringLiteral("%1"), lib);
            SCOPED_TRACE(sql.toStdString() + (resultSets ? " (returns a result set)" : " (returns parameters)"));
            closeRunWindows();
            log.clear();
            EventRecorder &rec = start();
            rec.runner()->RunStatement(sql, con, true);
            bind(c.bound);
            EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
            EXPECT_EQ(statusParameters(), c.shown);
        }
    }
}
