// Every result a statement returns reaches the user: a statement returns rows
// when the driver says it has columns, whatever its first word (VALUES, TABLE,
// an INSERT ... RETURNING), and a CALL shows each result set it returns in a
// window of its own, under either procedure option. The procedure run status
// window shows what the server returned in OUT parameters, with each marker
// matched to its parameter where literals take some places.
#include "DriverDateCases.h"
#include "FlexGrid.h"
#include "HostSessionTest.h"
#include "RunnerTestHelpers.h"
#include "RunnerWindows.h"
#include "fBindParms.h"
#include "frmProcedureResults.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RunnerResultsTest : public HostSessionTest
{
protected:
    void SetUp() override
    {
        HostSessionTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        RunnerWindows::registerWindows(&registrations);
        con = openMainConnection();
        session.changeOptions([](SessionOptions &o) { o.RecordsetCacheSize = 250; });
        lib = makeOwnLibrary(QStringLiteral("RRS"));
    }
    void TearDown() override
    {
        closeStatusWindows();
        QApplication::processEvents();
        windows.reset();
        HostSessionTest::TearDown();
    }
    static void closeStatusWindows()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((w->objectName() == QLatin1String("fBindParms")
                    || w->objectName() == QLatin1String("frmProcedureResults"))
                && w->isVisible())
                w->close();
    }
    EventRecorder &start()
    {
        recorder = std::make_unique<EventRecorder>(SQLStmtRunner::create(), &log, false);
        return *recorder;
    }
    void bind(const QStringList &texts)
    {
        fBindParms *dlg = findTopLevel<fBindParms>(QStringLiteral("fBindParms"));
        ASSERT_TRUE(dlg);
        for (int i = 0; i < texts.size(); ++i)
            dlg->findChild<QLineEdit *>(QStringLiteral("BindData_%1").arg(i))->setText(texts[i]);
        QTest::mouseClick(dlg->findChild<QPushButton *>("Command1"), Qt::LeftButton);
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
        auto *status = findTopLevel<frmProcedureResults>(QStringLiteral("frmProcedureResults"));
        if (!status)
            return { QStringLiteral("(no status window)") };
        const auto *grid = status->findChild<omb::FlexGrid *>("gridOutParms");
        int name = -1, value = -1;
        for (int col = 0; col < grid->cols(); ++col) {
            if (grid->textMatrix(0, col) == QLatin1String("Name"))
                name = col;
            if (grid->textMatrix(0, col) == QLatin1String("ReturnVal"))
                value = col;
        }
        QStringList shown;
        for (int row = grid->fixedRows(); row < grid->rows(); ++row)
            shown << grid->textMatrix(row, name) + QLatin1Char('=') + grid->textMatrix(row, value);
        return shown;
    }

    AdoConnectionPtr con;
    QString lib;
    QStringList log;
    std::unique_ptr<FakeDataWindows> windows = std::make_unique<FakeDataWindows>(&log);
    std::unique_ptr<EventRecorder> recorder;
    QObject registrations;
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
        const QString sql = QString::fromUtf8(c.sql).arg(lib);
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
                             QString::fromUtf8(p.body).arg(lib)));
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
            const QString sql = QString::fromUtf8(c.call).arg(lib);
            SCOPED_TRACE(sql.toStdString() + (resultSets ? " (returns a result set)" : " (returns parameters)"));
            closeStatusWindows();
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

// A first result set larger than the window's first batch: the next result
// set's window opens once the first is read to its end, with its own rows.
TEST_F(RunnerResultsTest, ResultSetAfterALargeOneOpensWhenTheFirstIsRead)
{
    con->Execute(QStringLiteral("CREATE TABLE %1.N (X INTEGER)").arg(lib));
    QStringList values;
    for (int i = 1; i <= 600; ++i)
        values << QStringLiteral("(%1)").arg(i);
    con->Execute(QStringLiteral("INSERT INTO %1.N VALUES ").arg(lib) + values.join(QLatin1Char(',')));
    con->Execute(QStringLiteral("CREATE PROCEDURE %1.BIGTWO () LANGUAGE SQL DYNAMIC RESULT SETS 2 BEGIN "
                                "DECLARE C1 CURSOR WITH RETURN FOR SELECT X FROM %1.N ORDER BY X; "
                                "DECLARE C2 CURSOR WITH RETURN FOR SELECT 'second' AS S FROM SYSIBM.SYSDUMMY1; "
                                "OPEN C1; OPEN C2; END")
                     .arg(lib));
    session.changeOptions([](SessionOptions &o) { o.ProcReturnsResultSet = true; });
    const size_t before = windows->windows.size();
    EventRecorder &rec = start();
    rec.runner()->RunStatement(QStringLiteral("CALL %1.BIGTWO()").arg(lib), con, true);
    ASSERT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
    ASSERT_EQ(windows->windows.size(), before + 1);
    FakeDataWindow *first = windows->windows[before].get();
    EXPECT_EQ(first->rows.size(), 249);
    EXPECT_TRUE(first->cursor->moreRows());
    QList<QStringList> rest;
    TextRows sink(&rest);
    while (first->cursor->moreRows())
        first->cursor->readBatch(250, sink);
    EXPECT_EQ(first->rows.size() + rest.size(), 600);
    QApplication::processEvents();
    ASSERT_EQ(windows->windows.size(), before + 2);
    EXPECT_EQ(windows->windows[before + 1]->rows, QList<QStringList>({ { "second" } }));
    EXPECT_EQ(rec.runner()->ResultSetsShown(), 2);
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
            const QString sql = QString::fromUtf8(c.call).arg(lib);
            SCOPED_TRACE(sql.toStdString() + (resultSets ? " (returns a result set)" : " (returns parameters)"));
            closeStatusWindows();
            log.clear();
            EventRecorder &rec = start();
            rec.runner()->RunStatement(sql, con, true);
            bind(c.bound);
            EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("RunComplete")) << rec.description.toStdString();
            EXPECT_EQ(statusParameters(), c.shown);
        }
    }
}
