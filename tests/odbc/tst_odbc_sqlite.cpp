// The ODBC classes against the SQLite ODBC driver through unixODBC.
#include "tst_odbc_sqlite_helpers.h"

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
