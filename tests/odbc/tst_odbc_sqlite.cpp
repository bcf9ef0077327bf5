// The ODBC classes against the SQLite ODBC driver through unixODBC.
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"

#include <ombODBC400/OdbcTimestamp.h>
#include <ombODBC400/VariantMatrix.h>
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>
#include <ombODBC400/odbcstmt.h>

#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QDateTime>
#include <cmath>

#include <sqlext.h>

using odbcmodules::errorNumber;

class odbcstmtSqliteTest : public SqliteOdbcTest
{
protected:
    void SetUp() override
    {
        SqliteOdbcTest::SetUp();
        m_exec = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_exec->connected()) << m_exec->lastError().toStdString();
        m_env = odbcenv::create();
        ASSERT_TRUE(m_env->Sql_Init());
        m_con = odbccon::create();
        ASSERT_TRUE(m_con->Connect(m_env, dsn(), QString(), QString())) << m_con->VBerr();
    }
    void TearDown() override
    {
        EXPECT_EQ(odbcmodules::hourglassDepth(), 0);
        m_env->Sql_End();
        m_exec.reset();
        SqliteOdbcTest::TearDown();
    }
    std::shared_ptr<odbcstmt> made()
    {
        auto s = odbcstmt::create();
        EXPECT_TRUE(s->Make(m_con));
        return s;
    }
    void exec(const QString &sql) { ASSERT_TRUE(m_exec->exec(sql)) << m_exec->lastError().toStdString(); }

    std::unique_ptr<OdbcExec> m_exec;
    std::shared_ptr<odbcenv> m_env;
    std::shared_ptr<odbccon> m_con;
};

TEST_F(odbcstmtSqliteTest, ConnectRegistersAndDisconnectForgets)
{
    EXPECT_EQ(m_env->ODBC_Connections.size(), 1);
    EXPECT_TRUE(m_env->ODBC_Connections.contains(odbcenv::handleKey(m_con->HANDLE())));
    EXPECT_EQ(m_con->Dbn(), dsn());
    EXPECT_EQ(m_con->Env(), m_env);
    auto s = made();
    EXPECT_EQ(m_con->statementCount(), 1);

    // Connecting again first disconnects: the statement dies with the old handle.
    ASSERT_TRUE(m_con->Connect(m_env, dsn(), QString(), QString()));
    EXPECT_TRUE(s->Free());
    EXPECT_EQ(m_con->statementCount(), 0);
    EXPECT_EQ(m_env->ODBC_Connections.size(), 1);

    ASSERT_TRUE(m_con->Disconnect());
    EXPECT_TRUE(m_con->Free());
    EXPECT_TRUE(m_env->ODBC_Connections.isEmpty());
    EXPECT_EQ(m_con->Dbn(), QString());
    EXPECT_EQ(m_con->Env(), nullptr);

    // Closed: disconnect fails at the driver manager, commit has no environment.
    EXPECT_FALSE(m_con->Disconnect());
    EXPECT_EQ(m_con->VBerr(), -2147210498);
    EXPECT_FALSE(m_con->Commit());
    EXPECT_EQ(m_con->VBerr(), 91);
    EXPECT_EQ(m_con->GetFunction(SQL_API_SQLPREPARE), 0);
}

TEST_F(odbcstmtSqliteTest, FailedConnectKeepsTheDriversDiagnostic)
{
    auto bad = odbccon::create();
    EXPECT_FALSE(bad->Connect(m_env, QStringLiteral("NoSuchDataSourceHere"), QStringLiteral("u"), QStringLiteral("p")));
    EXPECT_EQ(bad->VBerr(), -2147210497);
    EXPECT_TRUE(bad->Free());
    EXPECT_EQ(bad->Env(), nullptr);
    EXPECT_EQ(m_env->ODBC_Connections.size(), 1);
    QString shown;
    odbcmodules::setMessageHook([&](const QString &t) { shown = t; });
    bad->Errd();
    odbcmodules::setMessageHook(nullptr);
    EXPECT_TRUE(shown.contains(QStringLiteral("IM002"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("SQL error. Code = ")));

    // The untrapped form raises into the caller.
    EXPECT_THROW(bad->DriverConnect_XX(m_env, nullptr, QStringLiteral("DSN=NoSuchDataSourceHere")), OmbError);
    EXPECT_FALSE(bad->DriverConnect(m_env, nullptr, QStringLiteral("DSN=NoSuchDataSourceHere")));
    EXPECT_EQ(bad->VBerr(), errorNumber(11028));

    // Values with separators are braced, not spliced into the string.
    EXPECT_EQ(odbccon::connectionStringValue(QStringLiteral("a;PWD=x")), QStringLiteral("{a;PWD=x}"));
    EXPECT_EQ(odbccon::connectionStringValue(QStringLiteral("pa}ss")), QStringLiteral("{pa}}ss}"));
    EXPECT_EQ(odbccon::connectionStringValue(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(odbcstmtSqliteTest, DriverConnectAndEndOfEnvironment)
{
    auto second = odbccon::create();
    ASSERT_TRUE(second->DriverConnect(m_env, nullptr, connectionString()));
    auto third = odbccon::create();
    ASSERT_TRUE(third->DrvConnect(m_env, nullptr, dsn(), databasePath(), QString(), QString()));
    EXPECT_EQ(m_env->ODBC_Connections.size(), 3);
    EXPECT_EQ(second->GetFunction(SQL_API_SQLBULKOPERATIONS), 1);
    EXPECT_EQ(second->GetFunction(0), 0);
    EXPECT_EQ(second->GetFunction(101), 0);

    ASSERT_TRUE(m_env->Sql_End());
    EXPECT_TRUE(m_env->ODBC_Connections.isEmpty());
    EXPECT_TRUE(second->Free());
    EXPECT_TRUE(third->Free());
    EXPECT_TRUE(m_con->Free());
    EXPECT_EQ(m_env->HANDLE(), nullptr);
    ASSERT_TRUE(m_env->Sql_Init());
    ASSERT_TRUE(m_env->Sql_Init()); // ends the live one first
}

TEST_F(odbcstmtSqliteTest, EveryColumnTypeReadsFromTheBoundRowset)
{
    exec(QStringLiteral("create table t (i integer, b bigint, s smallint, v varchar(10), c char(5), d double, "
                        "n numeric(12,2), dt date, tm time, ts timestamp, tx text)"));
    exec(QStringLiteral("insert into t values (1, 9007199254740993, -3, 'Grüße €', '  AB  ', 0.25, 12.5, "
                        "'2024-02-29', '13:14:15', '2024-02-29 13:14:15.250', 'long')"));
    exec(QStringLiteral("insert into t values (null, null, null, null, null, null, null, null, null, null, null)"));
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select * from t"), 10)) << s->ErrorDescription().toStdString();
    EXPECT_EQ(s->Ncols(), 11);
    EXPECT_EQ(s->RowSetSize(), 10);
    EXPECT_EQ(s->ColName(4), QStringLiteral("v"));
    EXPECT_EQ(s->ColType(8), SQL_DATE); // ODBC 2 codes whatever the driver reports
    EXPECT_EQ(s->ColType(9), SQL_TIME);
    EXPECT_EQ(s->ColType(10), SQL_TIMESTAMP);
    EXPECT_EQ(s->ColTypeAdo(1), 3);
    EXPECT_EQ(s->GetColNum(QStringLiteral(" V ")), 4);
    EXPECT_EQ(s->GetColNum(QStringLiteral("nope")), 0);
    ASSERT_TRUE(s->Execute());
    QVariant n;
    ASSERT_TRUE(s->ExtFetchNext(n));
    ASSERT_EQ(n.toInt(), 2);
    EXPECT_EQ(s->Getc(1).toInt(), 1);
    EXPECT_EQ(s->Getc(2).toLongLong(), 9007199254740993LL);
    EXPECT_EQ(s->Getc(3).toInt(), -3);
    EXPECT_EQ(s->Getc(4).toString(), QStringLiteral("Grüße €"));
    // Leading blanks are part of the value; trailing ones are the column's padding.
    EXPECT_EQ(s->Getc(5).toString(), QStringLiteral("  AB"));
    EXPECT_DOUBLE_EQ(s->Getc(6).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(s->Getc(7).toDouble(), 12.5);
    EXPECT_EQ(s->Getc(8), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(s->Getc(9), QVariant(QTime(13, 14, 15)));
    EXPECT_EQ(s->Getc(10).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 250)));
    EXPECT_EQ(s->Getc(11).toString(), QStringLiteral("long"));
    for (int c = 1; c <= 11; ++c)
        EXPECT_TRUE(omb::isDbNull(s->Getc(c, 1))) << c;
    EXPECT_FALSE(s->Getc(0).isValid());
    EXPECT_FALSE(s->Getc(12).isValid());
    EXPECT_FALSE(s->Getc(1, 10).isValid());
    EXPECT_EQ(s->RowStatus(0), SQL_ROW_SUCCESS);
    EXPECT_EQ(s->RowStatus(10), 0);

    const QVariantList row = s->GetRow(1).toList();
    ASSERT_EQ(row.size(), 11);
    EXPECT_TRUE(omb::isDbNull(row.at(0)));
    const VariantMatrix rows = VariantMatrix::from(s->GetRows(0, 1));
    EXPECT_EQ(rows.lbound(1), 0);
    EXPECT_EQ(rows.ubound(1), 10);
    EXPECT_EQ(rows.at(0, 0).toInt(), 1);
    EXPECT_FALSE(s->GetRows(1, 0).isValid());

    EXPECT_FALSE(s->ExtFetchNext(n));
    EXPECT_EQ(s->result(), SQL_NO_DATA);
}

TEST_F(odbcstmtSqliteTest, TextLosesTrailingAsciiAndUnicodeBlanksWhateverTheRowArgument)
{
    // Values read from a rowset lose the trailing white space (a fixed-width
    // column's padding) as QString::trimmed would trim it, also when the blank is
    // not ASCII or the text ends with a non-ASCII letter; leading blanks are part
    // of the value. Long values (beyond a short copy) alike.
    const auto rightTrimmed = [](QString text) {
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        return text;
    };
    const QString nbsp(QChar(0x00a0)), ideographic(QChar(0x3000));
    const QStringList values = { QStringLiteral("x"), QStringLiteral(" x"), QStringLiteral("x "),
        QStringLiteral("\tx y\r\n"), QStringLiteral("x") + nbsp, ideographic + QStringLiteral("été") + nbsp,
        QStringLiteral("été"), QStringLiteral("   "), QString(),
        QStringLiteral("\x0b") + QString(600, QLatin1Char('z')) + QStringLiteral(" "), QString(600, QLatin1Char('z')) };
    exec(QStringLiteral("create table t (k integer, v varchar(700))"));
    for (int k = 0; k < values.size(); ++k) {
        QString literal = values[k];
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        exec(QStringLiteral("insert into t values (%1, '%2')").arg(k).arg(literal));
    }
    exec(QStringLiteral("insert into t values (99, null)"));
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select v, k from t order by k"), 20));
    ASSERT_TRUE(s->Execute());
    QVariant n;
    ASSERT_TRUE(s->ExtFetchNext(n));
    ASSERT_EQ(n.toInt(), values.size() + 1);
    for (int k = 0; k < values.size(); ++k) {
        const QVariant byInt = s->Getc(1, k);
        EXPECT_EQ(byInt.typeId(), QMetaType::QString) << k;
        EXPECT_EQ(byInt.toString(), rightTrimmed(values[k])) << k;
        EXPECT_EQ(s->Getc(1, QVariant(k)), byInt) << k;
        EXPECT_EQ(s->Getc(1, QVariant(QString::number(k))), byInt) << k;
    }
    EXPECT_TRUE(omb::isDbNull(s->Getc(1, int(values.size()))));
    // Row arguments that are not an int keep their conversion: 1.6 is row 2.
    EXPECT_EQ(s->Getc(2, QVariant(1.6)).toInt(), 2);
    EXPECT_EQ(s->Getc(2, 1.6).toInt(), 2);
    EXPECT_FALSE(s->Getc(2, -1).isValid());
    EXPECT_FALSE(s->Getc(2, 20).isValid());
}

TEST_F(odbcstmtSqliteTest, LongTextIsCutAtItsSlotNotOverrun)
{
    exec(QStringLiteral("create table t (tx text)"));
    const QString big(40000, QLatin1Char('x'));
    auto ins = made();
    ASSERT_TRUE(ins->Prep(QStringLiteral("insert into t values (?)")));
    ASSERT_TRUE(ins->Bind({ big }));
    ASSERT_TRUE(ins->Execute());
    ins->Kill();
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select tx, length(tx) from t")));
    ASSERT_TRUE(s->Execute());
    ASSERT_TRUE(s->Fetch());
    EXPECT_EQ(s->Getc(2).toInt(), 40000);
    EXPECT_EQ(s->Getc(1).toString(), big.left(32000));
}

TEST_F(odbcstmtSqliteTest, FetchEndsWithNoDataAndFetchAllReadsWholeRowsets)
{
    exec(QStringLiteral("create table t (i integer)"));
    exec(QStringLiteral("insert into t with recursive c(x) as (select 0 union all select x + 1 from c where x < 29) "
                        "select x from c"));
    ASSERT_EQ(m_exec->scalar(QStringLiteral("select count(*) from t")).toInt(), 30);
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select i from t order by i"), 10));
    ASSERT_TRUE(s->Execute());
    EXPECT_EQ(VbErrorValue::codeOf(s->FetchAll(0)), 1);
    const QVariant all = s->FetchAll(25);
    ASSERT_TRUE(VariantMatrix::is(all));
    const VariantMatrix m = VariantMatrix::from(all);
    EXPECT_EQ(m.lbound(1), 1);
    EXPECT_EQ(m.ubound(1), 1);
    EXPECT_EQ(m.lbound(2), 0);
    EXPECT_EQ(m.ubound(2), 24);
    for (int r = 0; r <= 24; ++r)
        EXPECT_EQ(m.at(1, r).toInt(), r);

    // Row by row: the end of the data is a failure with code 100.
    auto one = made();
    ASSERT_TRUE(one->Prep(QStringLiteral("select i from t where i < 2 order by i")));
    ASSERT_TRUE(one->Execute());
    EXPECT_TRUE(one->Fetch());
    EXPECT_TRUE(one->Fetch());
    EXPECT_EQ(one->Getc(1).toInt(), 1);
    EXPECT_FALSE(one->Fetch());
    EXPECT_EQ(one->result(), SQL_NO_DATA);
    EXPECT_EQ(one->VBerr(), -2147210458);
    QVariant n;
    EXPECT_FALSE(one->ExtFetchNext(n)); // rowset of 1: no driver call

    // A rowset prepared after a bigger one fetches one row at a time.
    ASSERT_TRUE(s->Prep(QStringLiteral("select i from t where i >= 28 order by i")));
    ASSERT_TRUE(s->Execute());
    const VariantMatrix rest = VariantMatrix::from(s->FetchAll());
    EXPECT_EQ(rest.ubound(2), 1);
    EXPECT_EQ(rest.at(1, 1).toInt(), 29);
    ASSERT_TRUE(s->Execute());
    ASSERT_TRUE(s->Prep(QStringLiteral("select i from t where i > 100")));
    ASSERT_TRUE(s->Execute());
    EXPECT_TRUE(omb::isDbNull(s->FetchAll()));
}

TEST_F(odbcstmtSqliteTest, PrepareErrorsCarryNumbersAndDiagnostics)
{
    auto s = made();
    // The SQLite driver compiles at prepare time; a syntax error fails there.
    EXPECT_FALSE(s->Prep(QStringLiteral("select nothing from nowhere")));
    EXPECT_EQ(s->VBerr(), errorNumber(11050));
    EXPECT_FALSE(s->OK());
    const QString text = s->ErrorDescription();
    EXPECT_TRUE(text.startsWith(QStringLiteral("SQL error. Code = "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("syntax error"))) << text.toStdString();
    const QVariantList last = s->LastError().toList();
    ASSERT_EQ(last.size(), 4);
    EXPECT_EQ(last.at(2).toString().size(), 5); // SQLSTATE
    // Each record is handed out once.
    EXPECT_EQ(s->Errnum(), -1);
    EXPECT_EQ(s->ErrorDescription(), QStringLiteral("Error return 100 during call to SQLERROR."));

    // A failed execute keeps its own number; the statement stays usable.
    exec(QStringLiteral("create table u (k integer primary key)"));
    ASSERT_TRUE(s->Prep(QStringLiteral("insert into u values (1)")));
    EXPECT_TRUE(s->Execute());
    EXPECT_FALSE(s->Execute());
    EXPECT_EQ(s->VBerr(), errorNumber(11043));
    EXPECT_TRUE(s->ErrorDescription().contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive));

    // A later success does not clear VBerr.
    ASSERT_TRUE(s->Prep(QStringLiteral("select k from u")));
    EXPECT_EQ(s->VBerr(), errorNumber(11043));
    EXPECT_EQ(s->Nparms(), 0);
    EXPECT_TRUE(s->InUse());
    ASSERT_TRUE(s->Cancel());
    EXPECT_FALSE(s->InUse());
    EXPECT_EQ(s->Ncols(), 0);
}

TEST_F(odbcstmtSqliteTest, RowsetSizeIsTakenFromAnyNumberAndCheckedAlike)
{
    exec(QStringLiteral("create table t (a integer)"));
    exec(QStringLiteral("insert into t values (1), (2), (3), (4), (5), (6), (7)"));
    struct Case
    {
        const char *name;
        QVariant rowset;
        int rows; // 0: the prepare fails with error
        std::int32_t error;
    };
    const Case cases[] = {
        { "int", QVariant(5), 5, 0 },
        { "64-bit", QVariant::fromValue(qint64(3)), 3, 0 },
        { "double rounds half to even", QVariant(2.5), 2, 0 },
        { "numeric text", QVariant(QStringLiteral("4")), 4, 0 },
        { "int over the limit", QVariant(40000), 0, 6 },
        { "64-bit over the limit", QVariant::fromValue(qint64(40000)), 0, 6 },
        { "int below the limit", QVariant(-40000), 0, 6 },
        { "zero", QVariant(0), 0, errorNumber(11070) },
        { "text that is no number", QVariant(QStringLiteral("many")), 0, 13 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = made();
        const bool prepared = s->Prep(QStringLiteral("select a from t order by a"), c.rowset);
        if (c.rows == 0) {
            EXPECT_FALSE(prepared);
            EXPECT_EQ(s->VBerr(), c.error);
            continue;
        }
        ASSERT_TRUE(prepared) << s->VBerr();
        EXPECT_EQ(s->RowSetSize(), c.rows);
        ASSERT_TRUE(s->Execute());
        QVariant n;
        ASSERT_TRUE(s->ExtFetchNext(n));
        EXPECT_EQ(n.toInt(), c.rows);
        EXPECT_EQ(s->Getc(1, c.rows - 1).toInt(), c.rows);
    }
}

TEST_F(odbcstmtSqliteTest, UnsupportedColumnTypeFailsThePrepareAtThatColumn)
{
    exec(QStringLiteral("create table t (a integer, f boolean)"));
    auto s = made();
    EXPECT_FALSE(s->Prep(QStringLiteral("select a, f from t")));
    EXPECT_EQ(s->VBerr(), errorNumber(11055));
    EXPECT_EQ(s->result(), -199);
    EXPECT_EQ(s->Failindex(), 2);
    // The next prepare starts clean.
    ASSERT_TRUE(s->Prep(QStringLiteral("select a from t")));
    EXPECT_EQ(s->Failindex(), 0);
}

TEST_F(odbcstmtSqliteTest, TimestampsKeepTheDriversWholeFraction)
{
    exec(QStringLiteral("create table t (k integer, ts timestamp)"));
    exec(QStringLiteral("insert into t values (1, '2024-02-29 13:14:15.123456'), (2, '2024-02-29 13:14:15.250'), "
                        "(3, '2024-02-29 13:14:15')"));
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select ts from t order by k"), 5));
    ASSERT_TRUE(s->Execute());
    QVariant n;
    ASSERT_TRUE(s->ExtFetchNext(n));
    ASSERT_EQ(n.toInt(), 3);
    const QVariant fine = s->Getc(1, 0);
    ASSERT_TRUE(OdbcTimestamp::is(fine));
    EXPECT_EQ(fine.value<OdbcTimestamp>().fraction, 123456000u);
    EXPECT_EQ(fine.toString(), QStringLiteral("2024-02-29 13:14:15.123456"));
    EXPECT_EQ(fine.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 123)));
    // Whole milliseconds and whole seconds stay plain date-times.
    EXPECT_EQ(s->Getc(1, 1), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 250))));
    EXPECT_EQ(s->Getc(1, 2), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15))));
}

TEST_F(odbcstmtSqliteTest, BindLaysOutValuesByTheirTypes)
{
    exec(QStringLiteral("create table t (i integer, s varchar(10), n varchar(5), d timestamp, f double, b bigint)"));
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("insert into t values (?, ?, ?, ?, ?, ?)")));
    EXPECT_EQ(s->Nparms(), 6);
    EXPECT_EQ(s->pType(1), SQL_LONGVARCHAR); // the SQLite driver describes every parameter so
    EXPECT_FALSE(s->Bind({}));
    const QDateTime when(QDate(2023, 12, 31), QTime(23, 59, 58, 500));
    ASSERT_TRUE(s->Bind({ 5, QStringLiteral("Grüße"), omb::dbNull(), when, 2.5, qint64(1) << 40 }));
    ASSERT_TRUE(s->Execute());
    EXPECT_EQ(s->RowCount(), 1);
    // Values change, bindings follow.
    ASSERT_TRUE(s->Bind({ -7, QString(), QStringLiteral("x"), omb::dbNull(), omb::dbNull(), omb::dbNull() }));
    ASSERT_TRUE(s->Execute());

    const std::int32_t before = s->VBerr();
    EXPECT_FALSE(s->Bind({ true, 1, 1, 1, 1, 1 })); // Boolean is not a bindable type
    EXPECT_EQ(s->VBerr(), before);
    EXPECT_FALSE(s->Bind({ 1, 2 }));
    EXPECT_FALSE(s->Bind({ QVariant(), 1, 1, 1, 1, 1 }));

    const auto rows = m_exec->query(QStringLiteral("select i, s, n, d, f, b from t order by i desc"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toInt(), 5);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Grüße"));
    EXPECT_FALSE(rows[0][2].isValid());
    EXPECT_TRUE(rows[0][3].toString().startsWith(QStringLiteral("2023-12-31 23:59:58.5")))
        << rows[0][3].toString().toStdString();
    EXPECT_EQ(rows[0][4].toDouble(), 2.5);
    EXPECT_EQ(rows[0][5].toLongLong(), qint64(1) << 40);
    EXPECT_EQ(rows[1][0].toInt(), -7);
    EXPECT_EQ(rows[1][1].toString(), QString());
    EXPECT_EQ(rows[1][2].toString(), QStringLiteral("x"));

    // Parameters in a query.
    auto q = made();
    ASSERT_TRUE(q->Prep(QStringLiteral("select s from t where i = ?")));
    ASSERT_TRUE(q->Bind({ 5 }));
    ASSERT_TRUE(q->Execute());
    ASSERT_TRUE(q->Fetch());
    EXPECT_EQ(q->Getc(1).toString(), QStringLiteral("Grüße"));
}

TEST_F(odbcstmtSqliteTest, ProcedureStyleParametersAreBoundOnceAndRewritten)
{
    exec(QStringLiteral("create table t (i integer, s varchar(10))"));
    auto s = made();
    ASSERT_TRUE(s->ProcPrep(QStringLiteral("insert into t values (?, ?)")));
    ASSERT_EQ(s->Nparms(), 2);
    // Both are described as long text by this driver: a text value of blanks by default.
    EXPECT_EQ(s->ProcParmDefault(1).toString(), QString(65536, QLatin1Char(' ')));
    EXPECT_TRUE(VbErrorValue::is(s->ProcParmDefault(0)));
    EXPECT_TRUE(omb::isDbNull(s->GetParm(1)));
    EXPECT_EQ(VbErrorValue::codeOf(s->GetParm(3)), 1);
    ASSERT_TRUE(s->Execute()); // all NULL
    ASSERT_TRUE(s->BindProcParmA({ 12.7, QStringLiteral("abc") }));
    EXPECT_EQ(s->GetParm(2).toString(), QStringLiteral("abc"));
    ASSERT_TRUE(s->Execute());
    EXPECT_TRUE(s->BindProcParm(omb::dbNull(), 2));
    ASSERT_TRUE(s->Execute());
    EXPECT_FALSE(s->BindProcParm(1, 3));
    EXPECT_FALSE(s->BindProcParm(VbErrorValue::make(5), 1));
    const auto rows = m_exec->query(QStringLiteral("select i, s from t order by rowid"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0][0].isValid());
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("12.7"));
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("abc"));
    EXPECT_FALSE(rows[2][1].isValid());
}

TEST_F(odbcstmtSqliteTest, ParameterArraysSendManyRowsInOneExecute)
{
    exec(QStringLiteral("create table t (i integer, s varchar(10), d date)"));
    auto s = made();
    ASSERT_TRUE(s->MrPrep(QStringLiteral("insert into t values (?, ?, ?)"), 25));
    EXPECT_EQ(s->MrPrepRows(), 25);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(s->MrBindParm(r + 1, 1, r));
        EXPECT_TRUE(s->MrBindParm(QStringLiteral("row %1").arg(r), 2, r));
        EXPECT_TRUE(s->MrBindParm(QDate(2020, 1, r + 1), 3, r));
    }
    EXPECT_TRUE(s->MrBindParm(QStringLiteral("ABC"), 2, 24));
    EXPECT_FALSE(s->MrBindParm(QStringLiteral("ABC"), 2, 25));
    EXPECT_FALSE(s->MrBindParm(1, 4, 0));
    EXPECT_FALSE(s->MrExecute(26)); // more rows than the blocks hold
    ASSERT_TRUE(s->MrExecute(3)) << s->ErrorDescription().toStdString();
    EXPECT_EQ(s->ParmStatusPointer(), 3u);
    EXPECT_EQ(s->CheckParmStatus(0).toInt(), SQL_PARAM_SUCCESS);
    EXPECT_EQ(s->CheckParmStatus(-1).toString(), QStringLiteral("ERROR"));
    EXPECT_EQ(s->CheckParmStatus(4).toString(), QStringLiteral("ERROR"));
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select count(*) from t")).toInt(), 3);
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select s from t where i = 3")).toString(), QStringLiteral("row 2"));
    // The values stay: a second execute resends them.
    ASSERT_TRUE(s->MrExecute(2));
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select count(*) from t")).toInt(), 5);
    // A single-row bind refuses a parameter array.
    EXPECT_FALSE(s->Bind({ 1, 2, 3 }));

    // A later single-row statement on the same handle is not sent as an array.
    ASSERT_TRUE(s->Prep(QStringLiteral("insert into t values (?, ?, ?)")));
    ASSERT_TRUE(s->Bind({ 100, QStringLiteral("one"), omb::dbNull() }));
    ASSERT_TRUE(s->Execute());
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select count(*) from t")).toInt(), 6);
}

TEST_F(odbcstmtSqliteTest, ManualDescribeAndValueMatrix)
{
    exec(QStringLiteral("create table t (i integer, s varchar(10))"));
    auto s = made();
    ASSERT_TRUE(s->MrManualPrep(QStringLiteral("insert into t values (?, ?)"), 10));
    s->MRDescribeParam(1, SQL_INTEGER, 0, 0, 1);
    s->MRDescribeParam(2, SQL_VARCHAR, 10, 0, 1);
    s->MRDescribeFinish();
    EXPECT_TRUE(s->MrBindParm(7, 1, 0));
    EXPECT_TRUE(s->MrBindParm(QStringLiteral("seven"), 2, 0));
    EXPECT_FALSE(s->MrBindParm(QStringLiteral("eleven chars"), 2, 1));
    ASSERT_TRUE(s->MrExecute(1));

    VariantMatrix m(1, 2, 1, 3);
    m.set(1, 1, 1);
    m.set(2, 1, QStringLiteral("a"));
    m.set(1, 2, 2);
    m.set(2, 2, omb::dbNull());
    m.set(1, 3, 3);
    m.set(2, 3, QStringLiteral("c"));
    ASSERT_TRUE(s->BindVM(m)) << s->VBerr();
    ASSERT_TRUE(s->Execute());
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select count(*) from t")).toInt(), 4);
    EXPECT_FALSE(m_exec->scalar(QStringLiteral("select s from t where i = 2")).isValid());

    VariantMatrix narrow(1, 1, 1, 2);
    EXPECT_FALSE(s->BindVM(narrow));
    EXPECT_EQ(s->VBerr(), errorNumber(11312));
    VariantMatrix bad(1, 2, 1, 1);
    bad.set(1, 1, 1);
    bad.set(2, 1, 5); // not a String for a character parameter
    EXPECT_FALSE(s->BindVM(bad));
    EXPECT_EQ(s->VBerr(), errorNumber(11303));
    // PutBD never writes outside the buffer.
    EXPECT_THROW(s->PutBD(1, 1, 1, 1 << 20), OmbError);
}

// Parameter arrays and PutBD write through one writer: a slot of each kind takes
// and refuses the same values on both paths, and the driver gets what went in.
TEST_F(odbcstmtSqliteTest, EverySlotKindTakesTheSameValuesThroughArraysAndPutBD)
{
    struct Case
    {
        const char *what;
        int sqlType;
        int precision;
        QVariant value;
        QString stored; // what the row holds after MrBindParm; null when it refuses the value
        long putBdError; // what PutBD raises; 0 when it writes the value as MrBindParm does
    };
    // Whole minutes: a described timestamp is bound with a column size of 16 characters.
    const QDateTime when(QDate(2023, 12, 31), QTime(23, 59));
    const QList<Case> cases = {
        { "integer", SQL_INTEGER, 0, 42, QStringLiteral("42"), 0 },
        { "integer from text", SQL_INTEGER, 0, QStringLiteral("17"), QStringLiteral("17"), 0 },
        { "integer from no number", SQL_INTEGER, 0, QStringLiteral("abc"), QString(), 13 },
        { "integer beyond 32 bits", SQL_INTEGER, 0, qint64(1) << 40, QString(), 13 },
        { "bigint beyond a double's digits", SQL_BIGINT, 0, qint64(9007199254740993LL),
            QStringLiteral("9007199254740993"), 0 },
        { "bigint from a double", SQL_BIGINT, 0, 1e15, QStringLiteral("1000000000000000"), 0 },
        { "bigint beyond 64 bits", SQL_BIGINT, 0, 1e19, QString(), 13 },
        { "bigint from not a number", SQL_BIGINT, 0, std::nan(""), QString(), 13 },
        { "integer from not a number", SQL_INTEGER, 0, std::nan(""), QString(), 13 },
        { "double", SQL_DOUBLE, 0, 2.5, QStringLiteral("2.5"), 0 },
        { "text counted in characters", SQL_VARCHAR, 5, QStringLiteral("Grüße"), QStringLiteral("Grüße"), 0 },
        { "text longer than declared", SQL_VARCHAR, 5, QStringLiteral("Grüßen"), QString(), errorNumber(11304) },
        // Arrays format other values; PutBD takes text alone.
        { "number for text", SQL_VARCHAR, 5, 12, QStringLiteral("12"), errorNumber(11303) },
        { "bytes for text", SQL_VARCHAR, 5, QByteArray("ab"), QString(), errorNumber(11303) },
        { "date", SQL_DATE, 0, QDate(2020, 1, 3), QStringLiteral("2020-01-03"), 0 },
        { "date from no date", SQL_DATE, 0, QStringLiteral("no date"), QString(), 13 },
        { "time", SQL_TIME, 0, QTime(13, 14, 15), QStringLiteral("13:14:15"), 0 },
        { "timestamp", SQL_TIMESTAMP, 0, when, QStringLiteral("2023-12-31 23:59:00.000"), 0 },
        { "null", SQL_INTEGER, 0, omb::dbNull(), QString(), 0 },
    };
    exec(QStringLiteral("create table t (v)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from t"));
        auto s = made();
        ASSERT_TRUE(s->MrManualPrep(QStringLiteral("insert into t values (?)"), 1));
        s->MRDescribeParam(1, c.sqlType, c.precision, 0, 1);
        s->MRDescribeFinish();
        const bool isNull = omb::isDbNull(c.value);
        QList<QVariant> expected;
        EXPECT_EQ(s->MrBindParm(c.value, 1, 0), isNull || !c.stored.isNull());
        if (isNull || !c.stored.isNull()) {
            ASSERT_TRUE(s->MrExecute(1)) << s->ErrorDescription().toStdString();
            expected << (isNull ? QVariant() : QVariant(c.stored));
        }
        long putBdError = 0;
        try {
            s->PutBD(0, 1, c.value, 0); // row 0 of the first parameter's block
        } catch (const OmbError &e) {
            putBdError = e.number();
        }
        EXPECT_EQ(putBdError, c.putBdError);
        if (putBdError == 0) {
            ASSERT_TRUE(s->MrExecute(1)) << s->ErrorDescription().toStdString();
            expected << expected.value(0);
        }
        QList<QVariant> rows;
        for (const QList<QVariant> &row : m_exec->query(QStringLiteral("select v from t order by rowid")))
            rows << row.value(0);
        EXPECT_EQ(rows, expected);
    }
}

TEST_F(odbcstmtSqliteTest, CatalogFunctionsReturnColumnByRowArrays)
{
    exec(QStringLiteral("create table parent (id integer primary key, name varchar(20) not null, note text)"));
    exec(QStringLiteral("create table child (cid integer, pid integer references parent(id))"));
    exec(QStringLiteral("create index child_pid on child(pid)"));
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select * from parent")));
    EXPECT_TRUE(s->InUse());

    const QVariant cols = s->ColumnList(omb::dbNull(), omb::dbNull(), QStringLiteral("parent"), omb::dbNull());
    EXPECT_FALSE(s->InUse()); // cancelled before, released after
    ASSERT_TRUE(VariantMatrix::is(cols)) << VbErrorValue::codeOf(cols);
    const VariantMatrix c = VariantMatrix::from(cols);
    EXPECT_EQ(c.lbound(1), 1);
    EXPECT_EQ(c.ubound(1), 12);
    EXPECT_EQ(c.lbound(2), 0);
    EXPECT_EQ(c.ubound(2), 2);
    EXPECT_EQ(c.at(4, 0).toString(), QStringLiteral("id"));
    EXPECT_EQ(c.at(4, 1).toString(), QStringLiteral("name"));
    EXPECT_EQ(c.at(5, 1).toInt(), SQL_VARCHAR);
    EXPECT_EQ(c.at(11, 1).toInt(), SQL_NO_NULLS);
    EXPECT_EQ(c.at(11, 0).metaType(), QMetaType::fromType<std::int16_t>());
    // The fetch loop ends on "no data", whose number stays in VBerr.
    EXPECT_EQ(s->VBerr(), -2147210458);

    EXPECT_TRUE(omb::isDbNull(s->ColumnList(omb::dbNull(), omb::dbNull(), QStringLiteral("nosuch"), omb::dbNull())));

    const VariantMatrix tables = VariantMatrix::from(
        s->TableList(omb::dbNull(), QStringLiteral("%"), QStringLiteral("%"), QStringLiteral("TABLE")));
    ASSERT_EQ(tables.ubound(1), 5);
    QStringList names;
    for (int r = 0; r <= tables.ubound(2); ++r)
        names << tables.at(3, r).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("parent")));
    EXPECT_TRUE(names.contains(QStringLiteral("child")));

    const VariantMatrix pk = VariantMatrix::from(s->PrimaryKeyList(QString(), QString(), QStringLiteral("parent")));
    ASSERT_EQ(pk.ubound(1), 6);
    EXPECT_EQ(pk.at(4, 0).toString(), QStringLiteral("id"));
    EXPECT_EQ(pk.at(5, 0).toInt(), 1);

    const VariantMatrix fk = VariantMatrix::from(
        s->ForeignKeyList(QString(), QString(), QStringLiteral("parent"), QString(), QString(), QString()));
    ASSERT_EQ(fk.ubound(1), 13);
    EXPECT_EQ(fk.at(7, 0).toString(), QStringLiteral("child"));
    EXPECT_EQ(fk.at(8, 0).toString(), QStringLiteral("pid"));
    EXPECT_EQ(fk.at(9, 0).metaType(), QMetaType::fromType<QString>()); // KEY_SEQ as text

    const VariantMatrix st
        = VariantMatrix::from(s->Statistics(QString(), QString(), QStringLiteral("child"), SQL_INDEX_ALL, SQL_QUICK));
    ASSERT_EQ(st.ubound(1), 13);
    bool found = false;
    for (int r = 0; r <= st.ubound(2); ++r)
        found = found || st.at(6, r).toString() == QStringLiteral("child_pid");
    EXPECT_TRUE(found);

    const QVariant procs = s->ProcedureList(QString(), QString(), QStringLiteral("%"));
    EXPECT_TRUE(omb::isDbNull(procs) || VariantMatrix::from(procs).ubound(1) == 5);
}

TEST_F(odbcstmtSqliteTest, ExecuteAndCommitInOneCall)
{
    exec(QStringLiteral("create table t (i integer)"));
    exec(QStringLiteral("insert into t values (1), (2), (3), (4)"));
    ASSERT_TRUE(m_con->SetACOff());
    auto s = made();
    EXPECT_EQ(s->CEX_RCC(QStringLiteral("update t set i = i + 10 where i < 4")), 3);
    EXPECT_EQ(s->CEX_RCC(QStringLiteral("update nosuch set i = 1")), -1);
    // The driver reports the missing table at prepare or at execute.
    EXPECT_TRUE(s->VBerr() == errorNumber(11050) || s->VBerr() == errorNumber(11043)) << s->VBerr();
    EXPECT_TRUE(s->ErrorDescription().contains(QStringLiteral("nosuch")));
    ASSERT_TRUE(s->CEX(QStringLiteral("delete from t")));
    ASSERT_TRUE(m_con->Rollback());
    ASSERT_TRUE(m_con->SetACOn());
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select sum(i) from t")).toInt(), 11 + 12 + 13 + 4);
}

TEST_F(odbcstmtSqliteTest, MakeAndKillKeepTheRegistrationExact)
{
    auto s = made();
    EXPECT_TRUE(s->Make(m_con)); // frees the old handle first
    EXPECT_NE(s->HANDLE(), nullptr);
    EXPECT_EQ(m_con->statementCount(), 1);
    auto other = made();
    EXPECT_EQ(m_con->statementCount(), 2);
    EXPECT_TRUE(m_con->DropStmt(other->HANDLE()));
    EXPECT_FALSE(m_con->DropStmt(other->HANDLE()));
    EXPECT_TRUE(other->Kill());
    EXPECT_TRUE(s->Kill());
    EXPECT_TRUE(s->Free());
    EXPECT_EQ(m_con->statementCount(), 0);
    EXPECT_EQ(s->Connection(), nullptr);
    EXPECT_TRUE(s->Kill());
}

TEST_F(odbcstmtSqliteTest, HourglassShowsDuringBlockingCalls)
{
    int pointer = 0;
    int shown = 0;
    odbcmodules::setHourglassHook([&] { return pointer; },
        [&](int p) {
            pointer = p;
            if (p == odbcmodules::HourglassPointer)
                ++shown;
        });
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select 1")));
    ASSERT_TRUE(s->Execute());
    ASSERT_TRUE(s->Fetch());
    odbcmodules::setHourglassHook(nullptr, nullptr);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(pointer, 0);
}

TEST_F(odbcstmtSqliteTest, BulkAddWritesRowsThroughTheResultBuffer)
{
    exec(QStringLiteral("create table t (s varchar(10), f double, d date)"));
    auto s = made();
    ASSERT_TRUE(s->SetOption(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    s->SetOption(SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK);
    ASSERT_TRUE(s->Prep(QStringLiteral("select s, f, d from t"), 5));
    ASSERT_TRUE(s->Execute());
    s->BulkOperationsPrep(3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(s->BulkBindParm(QStringLiteral("r%1").arg(r), 1, r));
        EXPECT_TRUE(s->BulkBindParm(r + 0.5, 2, r));
        EXPECT_TRUE(s->BulkBindParm(QDate(2021, 5, r + 1), 3, r));
    }
    EXPECT_FALSE(s->BulkBindParm(QStringLiteral("eleven char"), 1, 0));
    EXPECT_FALSE(s->BulkBindParm(1, 4, 0));
    EXPECT_FALSE(s->BulkBindParm(1, 1, 5));
    s->BulkOperationsAdd(6);
    EXPECT_FALSE(s->OK()); // more than the buffer holds
    s->BulkOperationsAdd(3);
    ASSERT_TRUE(s->OK()) << s->ErrorDescription().toStdString();
    EXPECT_EQ(s->CheckParmStatus(0).toInt(), SQL_ROW_ADDED);
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select count(*) from t")).toInt(), 3);
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select f from t where s = 'r2'")).toDouble(), 2.5);
}

TEST_F(odbcstmtSqliteTest, OptionsAndCursorNames)
{
    auto s = made();
    EXPECT_TRUE(s->SetOption(SQL_ATTR_QUERY_TIMEOUT, 5));
    EXPECT_FALSE(s->SetOption(SQL_ATTR_ROW_STATUS_PTR, 1234)); // an address is not a number
    EXPECT_EQ(s->VBerr(), errorNumber(11060));
    // This driver has no SQLSetCursorName; the failure still carries its number.
    if (!s->SetCursorName(QStringLiteral("C1"))) {
        EXPECT_EQ(s->VBerr(), errorNumber(11093));
    }
    EXPECT_FALSE(s->GetCursorName().toString().isEmpty());
    EXPECT_EQ(s->ancols(), -1); // nothing prepared yet
    ASSERT_TRUE(s->Prep(QStringLiteral("select 1, 2")));
    EXPECT_EQ(s->NumResultCols(), 2);
    EXPECT_FALSE(m_con->SetOption(SQL_ATTR_CURRENT_CATALOG, 1)); // a text option
    EXPECT_EQ(m_con->VBerr(), errorNumber(11022));
}

TEST_F(odbcstmtSqliteTest, ResultsCopyIntoDisconnectedRecordsets)
{
    exec(QStringLiteral("create table t (i integer not null, s varchar(30), d date)"));
    exec(QStringLiteral("insert into t with recursive c(x) as (select 1 union all select x + 1 from c where x < 25) "
                        "select x, case when x % 5 = 0 then null else 'row ' || x end, '2020-01-01' from c"));
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("insert into t values (?, ?, ?)")));
    EXPECT_EQ(s->GetRecordSet(), nullptr);
    ASSERT_TRUE(s->Prep(QStringLiteral("select i, s, d from t order by i"), 10));
    const auto rs = s->GetRecordSet();
    ASSERT_NE(rs, nullptr);
    ASSERT_EQ(rs->Fields().Count(), 3);
    EXPECT_EQ(rs->Fields().Item(1).Name(), QStringLiteral("s"));
    EXPECT_EQ(rs->Fields().Item(1).Type(), 200);
    EXPECT_EQ(rs->Fields().Item(1).DefinedSize(), 30);
    EXPECT_EQ(rs->Fields().Item(0).Type(), 3);
    EXPECT_EQ(rs->Fields().Item(1).Attributes() & adFldIsNullable, adFldIsNullable);
    ASSERT_TRUE(s->Execute());
    EXPECT_EQ(s->PopulateRecSetNext(*rs), 0);
    EXPECT_EQ(rs->RecordCount(), 10);
    s->PopulateRecSetNext(*rs, true);
    EXPECT_EQ(rs->RecordCount(), 25);
    rs->MoveFirst();
    int row = 0;
    while (!rs->Eof()) {
        ++row;
        EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), row);
        if (row % 5 == 0)
            EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(1).Value()));
        else
            EXPECT_EQ(rs->Fields().Item(1).Value().toString(), QStringLiteral("row %1").arg(row));
        rs->MoveNext();
    }
    EXPECT_EQ(row, 25);
    // The recordset outlives the statement.
    s->Kill();
    EXPECT_EQ(rs->RecordCount(), 25);
}
