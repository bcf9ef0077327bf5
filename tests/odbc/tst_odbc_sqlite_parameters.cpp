// The ODBC classes against the SQLite ODBC driver through unixODBC: values
// bound and parameters sent.
#include "tst_odbc_sqlite_helpers.h"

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
