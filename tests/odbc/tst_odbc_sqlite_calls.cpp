// The ODBC classes against the SQLite ODBC driver through unixODBC: catalog
// functions, registrations, options and the calls beside them.
#include "tst_odbc_sqlite_helpers.h"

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
