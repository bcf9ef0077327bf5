#include "AdoTestHelpers.h"
#include "OdbcExec.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoLocalDatabase.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoxCatalog.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SqlText.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <bit>
#include <cstring>
#include <limits>

class AdoSqliteTest : public SqliteOdbcTest
{
protected:
    AdoConnectionPtr open()
    {
        auto c = AdoConnection::create();
        c->setProvider(QStringLiteral("MSDASQL"));
        c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
        return c;
    }
    void sequence(const AdoConnectionPtr &c, int rows)
    {
        c->Execute(QStringLiteral("create table seq (n integer, s varchar(40))"));
        c->Execute(
            QStringLiteral("insert into seq with recursive r(n) as (select 1 union all select n + 1 from r where "
                           "n < %1) select n, 'row ' || n from r")
                .arg(rows));
    }
};

TEST_F(AdoSqliteTest, OpensWithAdoAndOdbcStringsAndReportsProperties)
{
    auto c = open();
    EXPECT_EQ(c->State(), adStateOpen);
    EXPECT_EQ(c->Properties().Item(QStringLiteral("DBMS Name")).Value().toString(), QStringLiteral("SQLite"));
    EXPECT_FALSE(c->Properties().Item(QStringLiteral("DBMS Version")).Value().toString().isEmpty());
    EXPECT_TRUE(c->Properties().contains(QStringLiteral("Server Name")));
    for (const AdoProperty &p : c->Properties())
        EXPECT_FALSE(p.Value().toString().contains(QLatin1String("PWD=secret")));
    c->Close();
    EXPECT_EQ(c->State(), adStateClosed);

    auto plain = AdoConnection::create();
    plain->Open(QStringLiteral("DSN=%1").arg(dsn()));
    EXPECT_EQ(plain->State(), adStateOpen);
}

TEST_F(AdoSqliteTest, ConnectionStringTranslationAddsStreamingOnlyWhenUnset)
{
    const QString odbc = AdoConnection::odbcConnectionString(QStringLiteral("MSDASQL"),
        QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=x.db"), QString(), QString());
    EXPECT_TRUE(odbc.contains(QLatin1String("StepAPI=1")));
    EXPECT_FALSE(odbc.contains(QLatin1String("Provider")));
    const QString own = AdoConnection::odbcConnectionString(
        QString(), QStringLiteral("Driver=SQLite3;Database=x;StepAPI=0"), QString(), QString());
    EXPECT_TRUE(own.contains(QLatin1String("StepAPI=0")));
    EXPECT_FALSE(own.contains(QLatin1String("StepAPI=1")));
    const QString pg = AdoConnection::odbcConnectionString(
        QString(), QStringLiteral("Driver={PostgreSQL Unicode};PWD=a;b"), QStringLiteral("u"), QString(), true);
    EXPECT_TRUE(pg.contains(QLatin1String("UseDeclareFetch=1")));
    EXPECT_TRUE(pg.contains(QLatin1String("PWD=****")));
    EXPECT_EQ(errorNumberOf([] {
        AdoConnection::odbcConnectionString(
            QString(), QStringLiteral("Provider=MSDataShape;Data Provider=NONE;"), QString(), QString());
    }),
        AdoErrorCode::adErrProviderNotFound);
}

TEST_F(AdoSqliteTest, MissingDataSourceFailsWithErrorsAndStaysClosed)
{
    auto c = AdoConnection::create();
    EXPECT_NE(errorNumberOf([&] { c->Open(QStringLiteral("DSN=NoSuchDataSource;UID=a;PWD=b")); }), 0);
    EXPECT_EQ(c->State(), adStateClosed);
    ASSERT_GT(c->Errors().Count(), 0);
    EXPECT_FALSE(c->Errors().Item(0).Description().isEmpty());
    EXPECT_FALSE(c->Errors().Item(0).SQLState().isEmpty());
}

TEST_F(AdoSqliteTest, ServerCursorReadsInBlocksOfCacheSize)
{
    auto c = open();
    sequence(c, 5000);
    for (long cache : { 1L, 20L, 250L }) {
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        rs->Open(QStringLiteral("select n, s from seq order by n"), c);
        EXPECT_EQ(rs->RecordCount(), -1);
        EXPECT_FALSE(rs->Bof());
        EXPECT_EQ(readSequence(*rs), 5000) << "cache " << cache;
        EXPECT_TRUE(rs->Eof());
        EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(0).Value(); }), AdoErrorCode::adErrNoCurrentRecord);
        EXPECT_EQ(errorNumberOf([&] { rs->MoveNext(); }), AdoErrorCode::adErrNoCurrentRecord);
        rs->Close();
    }
    auto empty = AdoRecordset::create();
    empty->Open(QStringLiteral("select n from seq where n < 0"), c);
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
}

TEST_F(AdoSqliteTest, ServerCursorMemoryStaysFlat)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "resident memory is meaningless under AddressSanitizer (freed blocks stay quarantined)";
#endif
    auto c = open();
    c->Execute(QStringLiteral("create table wide (n integer, t text)"));
    c->Execute(
        QStringLiteral("insert into wide with recursive r(n) as (select 1 union all select n + 1 from r where n < "
                       "200000) select n, printf('%0200d', n) from r"));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QStringLiteral("select n, t from wide"), c);
    for (int i = 0; i < 1000; ++i)
        rs->MoveNext();
    malloc_trim(0);
    const long before = residentKb();
    long n = 1000;
    while (!rs->Eof()) {
        ASSERT_EQ(rs->Fields().Item(QStringLiteral("T")).Value().toString().size(), 200);
        rs->MoveNext();
        ++n;
    }
    EXPECT_EQ(n, 200000);
    // The whole result is over 40 MB; one block is a few hundred kB.
    EXPECT_LT(residentKb() - before, 8 * 1024);
}

TEST_F(AdoSqliteTest, NullStaysDistinctFromEmptyInBoundAndLongColumns)
{
    auto c = open();
    c->Execute(QStringLiteral("create table nv (k integer, v varchar(10), t text, d date)"));
    c->Execute(QStringLiteral("insert into nv values (1, '', '', null)"));
    c->Execute(QStringLiteral("insert into nv values (2, null, null, '2024-02-29')"));
    for (const char *sql : { "select k, v, d from nv order by k", "select k, v, d, t from nv order by k" }) {
        auto rs = c->Execute(QString::fromLatin1(sql));
        ASSERT_FALSE(rs->Eof());
        EXPECT_FALSE(omb::isDbNull(rs->Fields().Item(QStringLiteral("v")).Value()));
        EXPECT_EQ(rs->Fields().Item(QStringLiteral("V")).Value().toString(), QString());
        EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("d")).Value()));
        rs->MoveNext();
        EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("v")).Value()));
        EXPECT_EQ(rs->Fields().Item(QStringLiteral("d")).Value().toDate(), QDate(2024, 2, 29));
        EXPECT_EQ(rs->Fields().Item(QStringLiteral("d")).ActualSize(), 6);
    }
}

TEST_F(AdoSqliteTest, LongColumnReadsBesideBoundColumns)
{
    auto c = open();
    expectLongColumnAmongBound(*c, QStringLiteral("lb"), QStringLiteral("text"));
}

TEST_F(AdoSqliteTest, TypeCodesFollowTheDeclaredTypes)
{
    auto c = open();
    c->Execute(QStringLiteral("create table ty (i integer, si smallint, bi bigint, d double, r real, nm numeric(12,2), "
                              "vc varchar(20), ch char(10), tx text, dt date, tm time, ts timestamp, bl blob, bo bit, "
                              "it int, dc decimal, d18 decimal(18,0), d20 decimal(20,0))"));
    c->Execute(QStringLiteral("insert into ty values (7, 2, 9007199254740993, 0.5, 1.5, 100.25, 'v', 'c', 'long', "
                              "'2024-01-02', '10:11:12', '2024-01-02 10:11:12.789', x'00ff10', 1, 8, 2.5, 3, 4)"));
    auto rs = c->Execute(QStringLiteral("select * from ty"));
    // SQLite keeps every integer in 64 bits whatever the declared type: its
    // driver's SQL_INTEGER (INTEGER, INT) is a 64-bit column. DECIMAL, which the driver describes as text, holds
    // numbers as NUMERIC does, a double column to the driver.
    const QList<std::pair<const char *, int>> expected = { { "i", adBigInt }, { "si", adSmallInt }, { "bi", adBigInt },
        { "d", adDouble }, { "r", adDouble }, { "nm", adDouble }, { "vc", adVarChar }, { "ch", adVarChar },
        { "tx", adLongVarChar }, { "dt", adDBDate }, { "tm", adDBTime }, { "ts", adDBTimeStamp }, { "bo", adBoolean },
        { "it", adBigInt }, { "dc", adDouble }, { "d18", adDouble }, { "d20", adDouble } };
    for (const auto &[name, type] : expected)
        EXPECT_EQ(rs->Fields().Item(QString::fromLatin1(name)).Type(), type) << name;
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("vc")).DefinedSize(), 20);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("i")).DefinedSize(), 8);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("i")).Precision(), 19);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("d20")).DefinedSize(), 8);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("i")).Value(), QVariant(qlonglong(7)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("it")).Value(), QVariant(qlonglong(8)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("dc")).Value(), QVariant(2.5));
    EXPECT_TRUE(rs->Fields().Item(QStringLiteral("tx")).Attributes() & adFldLong);
    EXPECT_TRUE(rs->Fields().Item(QStringLiteral("i")).Attributes() & adFldFixed);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("bi")).Value().toLongLong(), 9007199254740993LL);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("ts")).Value().toDateTime(),
        QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12, 789)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("tm")).Value().toTime(), QTime(10, 11, 12));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("bo")).Value().toBool(), true);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("tx")).GetChunk(2).toString(), QStringLiteral("lo"));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("tx")).GetChunk(10).toString(), QStringLiteral("ng"));
    EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("tx")).GetChunk(10)));
}

TEST_F(AdoSqliteTest, IntegerColumnKeepsValuesBeyondThirtyTwoBits)
{
    // SQLite's INTEGER holds 64 bits while its driver describes it as SQL_INTEGER.
    auto c = open();
    c->Execute(QStringLiteral("create table wide (n integer)"));
    c->Execute(
        QStringLiteral("insert into wide values (3000000000), (-5), (null), (-9223372036854775807), (2147483647)"));
    auto rs = c->Execute(QStringLiteral("select n from wide order by rowid"));
    // a 64-bit column, whose values are all 64-bit integers
    EXPECT_EQ(rs->Fields().Item(0).Type(), adBigInt);
    const QList<QVariant> expected = { QVariant(qlonglong(3000000000LL)), QVariant(qlonglong(-5)), omb::dbNull(),
        QVariant(qlonglong(-9223372036854775807LL)), QVariant(qlonglong(2147483647)) };
    for (const QVariant &want : expected) {
        ASSERT_FALSE(rs->Eof());
        const QVariant v = rs->Fields().Item(0).Value();
        if (omb::isDbNull(want)) {
            EXPECT_TRUE(omb::isDbNull(v));
        } else {
            EXPECT_EQ(v.toLongLong(), want.toLongLong());
            EXPECT_EQ(v.typeId(), want.typeId()) << want.toLongLong();
        }
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->Eof());
}

TEST_F(AdoSqliteTest, UndeliverableValueRaisesErrorsOccurredAndTheRowGoesOn)
{
    auto c = open();
    c->Execute(QStringLiteral("create table bad (d date, n integer)"));
    c->Execute(QStringLiteral("insert into bad values ('not a date', 5)"));
    auto rs = c->Execute(QStringLiteral("select d, n from bad"));
    EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(0).Value(); }), AdoErrorCode::DB_E_ERRORSOCCURRED);
    EXPECT_EQ(rs->Fields().Item(1).Value().toInt(), 5);
}

TEST_F(AdoSqliteTest, CommandExecuteCountsRowsAndReportsSyntaxErrors)
{
    auto c = open();
    sequence(c, 10);
    auto cmd = AdoCommand::create();
    cmd->setActiveConnection(c);
    cmd->setCommandText(QStringLiteral("update seq set s = 'x' where n <= 3"));
    long affected = 0;
    auto rs = cmd->Execute(&affected);
    EXPECT_EQ(affected, 3);
    EXPECT_EQ(rs->State(), adStateClosed);

    cmd->setCommandText(QStringLiteral("selec nonsense"));
    c->Errors().Clear();
    EXPECT_NE(errorNumberOf([&] { cmd->Execute(&affected); }), 0);
    ASSERT_GT(c->Errors().Count(), 0);
    EXPECT_FALSE(c->Errors().Item(0).Description().isEmpty());
}

TEST_F(AdoSqliteTest, ParameterDiscoveryGivesSqliteMarkersNoType)
{
    auto c = open();
    sequence(c, 10);
    auto cmd = AdoCommand::create();
    cmd->setActiveConnection(c);
    cmd->setCommandText(QStringLiteral("select n, s from seq where n >= ? and s <> ?"));
    cmd->Parameters().Refresh();
    ASSERT_EQ(cmd->Parameters().Count(), 2);
    // SQLite's driver describes every marker as LONGVARCHAR, whatever the
    // statement does with it: no type, so a value binds by its own.
    EXPECT_EQ(cmd->Parameters().Item(0).Type(), adVariant);
    EXPECT_EQ(cmd->Parameters().Item(1).Type(), adVariant);
    EXPECT_EQ(cmd->Parameters().Item(0).Direction(), adParamInput);
    cmd->Parameters().Item(0).setValue(8);
    cmd->Parameters().Item(1).setValue(QStringLiteral("nothing"));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(100);
    rs->Open(cmd);
    long n = 0;
    for (; !rs->Eof(); rs->MoveNext())
        ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rs->ActiveCommand(), cmd);

    auto bad = AdoCommand::create();
    bad->setActiveConnection(c);
    bad->setCommandText(QStringLiteral("select * from no_such_table where a = ?"));
    const long number = errorNumberOf([&] { bad->Parameters().Refresh(); });
    EXPECT_NE(number, 0);
    EXPECT_NE(number, AdoErrorCode::DB_E_PARAMUNAVAILABLE);
}

TEST_F(AdoSqliteTest, TransactionsCommitAndRollBack)
{
    auto c = open();
    c->Execute(QStringLiteral("create table tx (n integer)"));
    EXPECT_EQ(c->BeginTrans(), 1);
    c->Execute(QStringLiteral("insert into tx values (1)"));
    c->RollbackTrans();
    c->BeginTrans();
    c->Execute(QStringLiteral("insert into tx values (2)"));
    c->CommitTrans();
    auto rs = c->Execute(QStringLiteral("select count(*), max(n) from tx"));
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 1);
    EXPECT_EQ(rs->Fields().Item(1).Value().toInt(), 2);
    EXPECT_NE(errorNumberOf([&] { c->CommitTrans(); }), 0);
    c->setIsolationLevel(adXactReadCommitted);
    EXPECT_EQ(c->IsolationLevel(), adXactReadCommitted);
}

TEST_F(AdoSqliteTest, ClientCursorCountsMovesDetachesClonesAndGetsRows)
{
    auto c = open();
    sequence(c, 30);
    auto rs = AdoRecordset::create();
    rs->setCursorLocation(adUseClient);
    rs->setCacheSize(1000);
    rs->Open(QStringLiteral("select n, s from seq order by n"), c);
    EXPECT_EQ(rs->RecordCount(), 30);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 30);
    rs->MoveFirst();
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    rs->setActiveConnection(nullptr);
    c->Close();
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("S")).Value().toString(), QStringLiteral("row 1"));
    auto clone = rs->Clone();
    clone->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    rs->Move(27);
    const auto rows = rs->GetRows(-1, { QStringLiteral("s"), QStringLiteral("0") });
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), 3);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("row 28"));
    EXPECT_EQ(rows[1][2].toInt(), 30);
    EXPECT_TRUE(rs->Eof());
}

TEST_F(AdoSqliteTest, CloseOfTheConnectionEndsItsLiveCursors)
{
    auto c = open();
    sequence(c, 1000);
    auto rs = AdoRecordset::create();
    rs->setCacheSize(10);
    rs->Open(QStringLiteral("select n from seq"), c);
    c->Close();
    long n = 0;
    while (!rs->Eof()) {
        rs->MoveNext();
        ++n;
    }
    EXPECT_EQ(n, 10); // the block already read stays; nothing more comes
    // ... and the recordset knows its rest was lost, not absent.
    EXPECT_TRUE(rs->rowsLost());

    // A cursor read to its end has lost nothing when the connection closes.
    c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
    auto whole = AdoRecordset::create();
    whole->setCacheSize(10);
    whole->Open(QStringLiteral("select n from seq where n <= 25"), c);
    while (!whole->Eof())
        whole->MoveNext();
    c->Close();
    EXPECT_FALSE(whole->rowsLost());
}

TEST_F(AdoSqliteTest, AutocommitOffKeepsWorkUntilCommitOrRollback)
{
    auto c = open();
    c->Execute(QStringLiteral("create table work (n integer)"));
    EXPECT_TRUE(c->AutoCommit());
    const auto count
        = [&c] { return c->Execute(QStringLiteral("select count(*) from work"))->Fields().Item(0).Value().toInt(); };
    c->setAutoCommit(false);
    EXPECT_FALSE(c->AutoCommit());
    c->Execute(QStringLiteral("insert into work values (1)"));
    c->RollbackTrans(); // no BeginTrans needed: the driver keeps the unit of work open
    EXPECT_EQ(count(), 0);
    c->Execute(QStringLiteral("insert into work values (2)"));
    c->CommitTrans();
    EXPECT_EQ(count(), 1);
    // BeginTrans and CommitTrans keep autocommit off.
    c->BeginTrans();
    c->Execute(QStringLiteral("insert into work values (3)"));
    c->CommitTrans();
    c->Execute(QStringLiteral("insert into work values (4)"));
    c->RollbackTrans();
    EXPECT_EQ(count(), 2);
    // Pending work is rolled back when the connection closes, and the setting outlives it.
    c->Execute(QStringLiteral("insert into work values (5)"));
    c->Close();
    c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
    EXPECT_FALSE(c->AutoCommit());
    EXPECT_EQ(count(), 2);
    c->RollbackTrans();
    // With autocommit on again, Commit without a transaction is refused as before.
    c->setAutoCommit(true);
    EXPECT_THROW(c->CommitTrans(), OmbError);
    c->Execute(QStringLiteral("insert into work values (6)"));
    EXPECT_EQ(count(), 3);
}

TEST_F(AdoSqliteTest, SchemaRowsetsUseOleDbNames)
{
    auto c = open();
    c->Execute(QStringLiteral("create table parent (id integer primary key, name varchar(30) not null default 'x')"));
    c->Execute(
        QStringLiteral("create table child (cid integer, pid integer references parent(id), amount numeric(9,2))"));
    c->Execute(QStringLiteral("create unique index child_ix on child (cid)"));

    auto t = c->OpenSchema(adSchemaTables);
    QStringList tables;
    for (; !t->Eof(); t->MoveNext())
        tables << t->Fields().Item(QStringLiteral("TABLE_NAME")).Value().toString() + QLatin1Char(':')
                + t->Fields().Item(QStringLiteral("TABLE_TYPE")).Value().toString();
    EXPECT_TRUE(tables.contains(QStringLiteral("parent:TABLE")));
    EXPECT_TRUE(tables.contains(QStringLiteral("child:TABLE")));

    auto cols = c->OpenSchema(adSchemaColumns, { QVariant(), QVariant(), QStringLiteral("parent"), QVariant() });
    ASSERT_EQ(cols->RecordCount(), 2);
    cols->MoveLast();
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString(), QStringLiteral("name"));
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("DATA_TYPE")).Value().toInt(), adVarChar);
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("CHARACTER_MAXIMUM_LENGTH")).Value().toInt(), 30);
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("IS_NULLABLE")).Value().toBool(), false);
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("COLUMN_HASDEFAULT")).Value().toBool(), true);
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("ORDINAL_POSITION")).Value().toInt(), 2);

    auto ix
        = c->OpenSchema(adSchemaIndexes, { QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("child") });
    ASSERT_GE(ix->RecordCount(), 1);
    EXPECT_EQ(ix->Fields().Item(QStringLiteral("INDEX_NAME")).Value().toString(), QStringLiteral("child_ix"));
    EXPECT_EQ(ix->Fields().Item(QStringLiteral("UNIQUE")).Value().toBool(), true);
    EXPECT_EQ(ix->Fields().Item(QStringLiteral("COLLATION")).Value().toString(), QStringLiteral("A"));

    auto pk = c->OpenSchema(adSchemaPrimaryKeys, { QVariant(), QVariant(), QStringLiteral("parent") });
    ASSERT_EQ(pk->RecordCount(), 1);
    EXPECT_EQ(pk->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString(), QStringLiteral("id"));
    EXPECT_EQ(pk->Fields().Item(QStringLiteral("ORDINAL")).Value().toInt(), 1);

    auto fk = c->OpenSchema(
        adSchemaForeignKeys, { QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("child") });
    ASSERT_EQ(fk->RecordCount(), 1);
    EXPECT_EQ(fk->Fields().Item(QStringLiteral("PK_TABLE_NAME")).Value().toString(), QStringLiteral("parent"));
    EXPECT_EQ(fk->Fields().Item(QStringLiteral("FK_COLUMN_NAME")).Value().toString(), QStringLiteral("pid"));
    EXPECT_EQ(fk->Fields().Item(QStringLiteral("UPDATE_RULE")).Value().toString(), QStringLiteral("NO ACTION"));

    // SQLite has no schemas: the schemata rowset fails and callers fall back.
    EXPECT_NE(errorNumberOf([&] { c->OpenSchema(adSchemaSchemata); }), 0);
    EXPECT_EQ(errorNumberOf([&] { c->OpenSchema(adSchemaFunctions); }), AdoErrorCode::adErrFeatureNotAvailable);
    auto lit = c->OpenSchema(adSchemaDBInfoLiterals);
    EXPECT_GT(lit->RecordCount(), 0);
    auto procs = c->OpenSchema(adSchemaProcedures);
    EXPECT_EQ(procs->RecordCount(), 0);
    EXPECT_EQ(procs->Fields().Item(3).Name(), QStringLiteral("PROCEDURE_TYPE"));
}

// Catalog values longer than the reader's buffer arrive whole; schema rowsets
// stay open for additions as before.
TEST_F(AdoSqliteTest, SchemaRowsetsKeepLongValuesWhole)
{
    auto c = open();
    const QString longDefault = QString(1500, QLatin1Char('y'));
    c->Execute(QStringLiteral("create table wide (id integer, note varchar(2000) default '%1')").arg(longDefault));
    auto cols = c->OpenSchema(adSchemaColumns, { QVariant(), QVariant(), QStringLiteral("wide"), QVariant() });
    ASSERT_EQ(cols->RecordCount(), 2);
    cols->MoveLast();
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString(), QStringLiteral("note"));
    EXPECT_TRUE(cols->Fields().Item(QStringLiteral("COLUMN_DEFAULT")).Value().toString().contains(longDefault));
    EXPECT_TRUE(omb::isDbNull(cols->Fields().Item(QStringLiteral("COLUMN_GUID")).Value()));
    EXPECT_EQ(cols->LockType(), adLockBatchOptimistic);
    cols->AddNew();
    cols->Fields().Item(QStringLiteral("COLUMN_NAME")).setValue(QStringLiteral("added"));
    cols->Update();
    EXPECT_EQ(cols->RecordCount(), 3);
}

TEST_F(AdoSqliteTest, LocalDatabaseIsCreatedOpenedAndTakesRowsThroughATableRecordset)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(AdoLocalDatabase::fileName());
    auto local = AdoConnection::create();
    local->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_NE(errorNumberOf([&] { local->Open(QStringLiteral("Data Source=") + path); }), 0);
    EXPECT_EQ(local->State(), adStateClosed);
    EXPECT_FALSE(QFile::exists(path));
    AdoxCatalog().Create(QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path);
    local->Open(QStringLiteral("Data Source=") + path);
    ASSERT_EQ(local->State(), adStateOpen);

    local->Errors().Clear();
    EXPECT_NE(errorNumberOf([&] { local->Execute(QStringLiteral("drop table TempJobLog")); }), 0);
    EXPECT_GT(local->Errors().Count(), 0);
    local->Execute(QStringLiteral("create table TempJobLog (LastMessageNumber char(5),Message_ID char(7),Message_Type "
                                  "char(2),Time_Sent datetime,Message_File_Name char(10),Message_File_Library char(10),"
                                  "Message_Severity integer,Message text ,MessageData memo)"));
    local->Execute(QStringLiteral("create index tempjoblog1 on tempjoblog (lastmessagenumber)"));
    auto log = AdoRecordset::create();
    log->Open(QStringLiteral("TempJobLog"), local, adOpenDynamic, adLockOptimistic);
    EXPECT_TRUE(log->Eof());
    const QDateTime now(QDate(2025, 3, 4), QTime(5, 6, 7));
    for (int k = 1; k <= 2; ++k) {
        log->AddNew();
        log->Fields().Item(QStringLiteral("LastMessageNumber")).setValue(QString::number(k));
        log->Fields().Item(QStringLiteral("Message_ID")).setValue(QStringLiteral("CPI4329"));
        log->Fields().Item(QStringLiteral("Time_Sent")).setValue(now);
        log->Fields().Item(QStringLiteral("Message_Severity")).setValue(k * 10);
        log->Fields().Item(QStringLiteral("Message")).setValue(QStringLiteral("Arrival <sequence> & \"used\""));
        log->Update();
        EXPECT_EQ(log->Fields().Item(QStringLiteral("LastMessageNumber")).Value().toString(), QString::number(k));
    }
    auto check = local->Execute(QStringLiteral("select count(*), max(Message_Severity) from TempJobLog"));
    EXPECT_EQ(check->Fields().Item(0).Value().toInt(), 2);
    EXPECT_EQ(check->Fields().Item(1).Value().toInt(), 20);

    const QString xml = dir.filePath(QStringLiteral("CAJobLog.XML"));
    log->Save(xml);
    EXPECT_NE(errorNumberOf([&] { log->Save(xml); }), 0); // ADO does not overwrite
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(xml).constData()));
    const auto rows = doc.select_nodes("/xml/rs:data/z:row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].node().attribute("Message").value(), "Arrival <sequence> & \"used\"");
    EXPECT_STREQ(rows[0].node().attribute("Time_Sent").value(), "2025-03-04T05:06:07");
    EXPECT_TRUE(rows[0].node().attribute("MessageData").empty()); // NULL is left out
    EXPECT_TRUE(doc.select_node(
        "/xml/s:Schema/s:ElementType/s:AttributeType[@name='Message_Severity']/s:datatype[@dt:type='int']"));

    auto reopened = AdoLocalDatabase::openOrCreate(path);
    EXPECT_EQ(reopened->State(), adStateOpen);
    const QString fresh = dir.filePath(QStringLiteral("sub.MDB"));
    auto created = AdoLocalDatabase::openOrCreate(fresh);
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(created->State(), adStateOpen);
}

TEST_F(AdoSqliteTest, ForeignFileIsNoLocalDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OmbrixTemp.MDB"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'J'));
    f.close();
    auto local = AdoConnection::create();
    local->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_NE(errorNumberOf([&] { local->Open(QStringLiteral("Data Source=") + path); }), 0);
    EXPECT_EQ(local->State(), adStateClosed);
}

TEST_F(AdoSqliteTest, DamagedLocalDatabaseIsMovedAsideAndMadeAnew)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(AdoLocalDatabase::fileName());
    const QByteArray garbage[] = { QByteArray(4096, 'J'), QByteArray("SQLite format 3\0 torn", 22) };
    const QString asides[] = { path + ".damaged", path + ".damaged2" };
    for (int k = 0; k < 2; ++k) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage[k]);
        f.close();

        QString notice;
        std::shared_ptr<AdoConnection> local;
        EXPECT_EQ(errorNumberOf([&] { local = AdoLocalDatabase::openOrCreate(path, &notice); }), 0) << k;
        ASSERT_TRUE(local) << k;
        ASSERT_EQ(local->State(), adStateOpen) << k;
        local->Execute(QStringLiteral("create table TempJobLog (Message text)"));
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(asides[k]))) << notice.toStdString();
        QFile kept(asides[k]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << k;
        EXPECT_EQ(kept.readAll(), garbage[k]);
        local->Close();
        QFile::remove(path);
    }

    QString notice = QStringLiteral("stale");
    auto fresh = AdoLocalDatabase::openOrCreate(dir.filePath(QStringLiteral("fresh.MDB")), &notice);
    EXPECT_EQ(fresh->State(), adStateOpen);
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fresh.MDB.damaged"))));
}

TEST_F(AdoSqliteTest, LocalDatabaseWithADamagedPageBehindASoundHeaderIsMovedAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(AdoLocalDatabase::fileName());
    {
        auto local = AdoLocalDatabase::openOrCreate(path);
        local->Execute(QStringLiteral("create table TempJobLog (Message text)"));
        local->Execute(QStringLiteral("insert into TempJobLog with recursive r(n) as (select 1 union all select n + 1 "
                                      "from r where n < 2000) select printf('%0200d', n) from r"));
        local->Close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray sound = f.readAll();
    ASSERT_GT(sound.size(), 8 * 4096);
    // The header (page 1) stays; a leaf page of the table is overwritten.
    ASSERT_TRUE(f.seek(4 * 4096));
    f.write(QByteArray(4096, char(0xA5)));
    f.close();

    QString notice;
    std::shared_ptr<AdoConnection> local;
    EXPECT_EQ(errorNumberOf([&] { local = AdoLocalDatabase::openOrCreate(path, &notice); }), 0);
    ASSERT_TRUE(local);
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(path + ".damaged"))) << notice.toStdString();
    EXPECT_EQ(QFileInfo(path + ".damaged").size(), sound.size());
    // The new database reads and takes rows.
    local->Execute(QStringLiteral("create table TempJobLog (Message text)"));
    local->Execute(QStringLiteral("insert into TempJobLog values ('x')"));
    auto rs = local->Execute(QStringLiteral("select count(*) from TempJobLog"));
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 1);
    rs->Close();
    local->Close();

    // A sound database opens as it is, without notice.
    notice = QStringLiteral("stale");
    auto again = AdoLocalDatabase::openOrCreate(path, &notice);
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    EXPECT_FALSE(QFile::exists(path + ".damaged2"));
}

TEST_F(AdoSqliteTest, BracedValuesReadADoubledClosingBraceAsOne)
{
    // A password such as "p}w;x" arrives braced with its "}" doubled, as every
    // caller quotes it; it must reach the driver as the same value.
    const QString odbc = AdoConnection::odbcConnectionString(QString(),
        QStringLiteral("Driver={PostgreSQL Unicode};Server=h;UID=u;PWD={p}}w;x};Database=d"), QString(), QString());
    EXPECT_TRUE(odbc.contains(QLatin1String("PWD={p}}w;x}"))) << odbc.toStdString();
    EXPECT_TRUE(odbc.contains(QLatin1String("Database=d"))) << odbc.toStdString();
    EXPECT_FALSE(odbc.contains(QLatin1String("PWD=p"))) << odbc.toStdString();
    // The ADO names translate with the same reading, and "}}" at a value's end.
    const QString ado = AdoConnection::odbcConnectionString(QStringLiteral("MSDASQL"),
        QStringLiteral("Data Source=host;User ID={a}}};Password={}}x}}};Initial Catalog=d"), QString(), QString());
    EXPECT_EQ(ado, QStringLiteral("DSN=host;UID={a}}};PWD={}}x}}};DATABASE=d")) << ado.toStdString();
}

TEST_F(AdoSqliteTest, TableNamesAreOneNameAndNeverReachPastTheirQuotes)
{
    auto c = open();
    c->Execute(QStringLiteral("create table t (a varchar(40))"));
    c->Execute(QStringLiteral("insert into t values ('plain')"));
    c->Execute(QStringLiteral("create table secret (a varchar(40))"));
    c->Execute(QStringLiteral("insert into secret values ('hidden')"));
    // A table whose name is the injection text itself, with a column whose name holds a quote.
    c->Execute(QStringLiteral(R"(create table """t"" UNION SELECT a FROM secret --""" ("say ""hi""" varchar(40)))"));
    c->Execute(QStringLiteral(R"(insert into """t"" UNION SELECT a FROM secret --""" values ('own row'))"));
    c->Execute(QStringLiteral(R"(create table "Mixed Case" (a varchar(40)))"));
    c->Execute(QStringLiteral(R"(insert into "Mixed Case" values ('mixed'))"));

    const auto values = [](const AdoRecordsetPtr &rs) {
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->Fields().Item(0).Value().toString();
        return out;
    };
    const QString injection = QStringLiteral(R"("t" UNION SELECT a FROM secret --")");
    const struct
    {
        QString name;
        QStringList rows;
    } cases[] = {
        { injection, { QStringLiteral("own row") } },
        { QStringLiteral("t"), { QStringLiteral("plain") } },
        { QStringLiteral(R"("Mixed Case")"), { QStringLiteral("mixed") } },
        { QStringLiteral(R"(main."Mixed Case")"), { QStringLiteral("mixed") } },
        { QStringLiteral("Mixed Case"), { QStringLiteral("mixed") } },
    };
    for (const auto &k : cases) {
        auto rs = AdoRecordset::create();
        rs->Open(k.name, c, adOpenStatic, adLockReadOnly, adCmdTable);
        EXPECT_EQ(values(rs), k.rows) << k.name.toStdString();

        auto cmd = AdoCommand::create();
        cmd->setActiveConnection(c);
        cmd->setCommandText(k.name);
        cmd->setCommandType(adCmdTable);
        EXPECT_EQ(values(cmd->Execute()), k.rows) << k.name.toStdString();
    }

    // New rows go into that table and that column, named as they are.
    auto rs = AdoRecordset::create();
    rs->Open(injection, c, adOpenDynamic, adLockOptimistic, adCmdTable);
    rs->AddNew();
    rs->Fields().Item(QStringLiteral(R"(say "hi")")).setValue(QStringLiteral("added"));
    rs->Update();
    auto check = c->Execute(QStringLiteral(R"(select count(*) from """t"" UNION SELECT a FROM secret --""")"));
    EXPECT_EQ(check->Fields().Item(0).Value().toInt(), 2);
    check = c->Execute(QStringLiteral("select count(*) from secret"));
    EXPECT_EQ(check->Fields().Item(0).Value().toInt(), 1);
}

TEST_F(AdoSqliteTest, ReadAheadKeepsEveryRowWhateverTurnsItOnAndOff)
{
    auto c = open();
    sequence(c, 12000);
    for (long cache : { 1L, 20L, 250L, 1500L }) {
        SCOPED_TRACE(cache);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        // Some with every rowset fetched on the second thread, those not read ahead too.
        rs->setFetchThread(cache >= 250);
        rs->Open(QStringLiteral("select n, s from seq order by n"), c);
        rs->setReadAhead(true);
        long n = 0;
        while (!rs->Eof()) {
            ++n;
            ASSERT_EQ(rs->Fields().Item(0).Value().toLongLong(), n);
            ASSERT_EQ(rs->Fields().Item(1).Value().toString(), QStringLiteral("row %1").arg(n));
            // Off and on again at odd places, with a call on the statement
            // between while a rowset read ahead waits.
            if (n % 777 == 0) {
                rs->setReadAhead(false);
                EXPECT_EQ(rs->Properties().Item(QStringLiteral("Bookmarkable")).Value().toBool(), false);
            } else if (n % 777 == 400) {
                rs->setReadAhead(true);
            }
            rs->MoveNext();
        }
        EXPECT_EQ(n, 12000);
        rs->Close();
    }
    // Rows read value by value (a long column) are read as ever.
    c->Execute(QStringLiteral("create table lt (n integer, t text)"));
    c->Execute(QStringLiteral("insert into lt select n, s from seq where n <= 300"));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(50);
    rs->Open(QStringLiteral("select n, t from lt order by n"), c);
    rs->setReadAhead(true);
    EXPECT_EQ(readSequence(*rs), 300);
}

TEST_F(AdoSqliteTest, ReadAheadInFlightEndsWithItsCursor)
{
    // The fetch ahead is running when the cursor ends: by its connection's
    // Close, its own Close, or its last reference going.
    auto c = open();
    sequence(c, 12000);
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        if (c->State() != adStateOpen)
            c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
        auto rs = AdoRecordset::create();
        rs->setCacheSize(10);
        rs->Open(QStringLiteral("select n from seq order by n"), c);
        rs->setReadAhead(true);
        if (how == 0) {
            c->Close();
            // As without reading ahead: the block already read stays, the rest is lost.
            EXPECT_EQ(readSequence(*rs), 10);
            EXPECT_TRUE(rs->rowsLost());
        } else if (how == 1) {
            rs->Close();
            EXPECT_EQ(rs->State(), adStateClosed);
        } else {
            rs.reset();
        }
        // The connection works on: nothing of the cursor's is left running.
        if (c->State() == adStateOpen) {
            auto count = c->Execute(QStringLiteral("select count(*) from seq"));
            EXPECT_EQ(count->Fields().Item(0).Value().toLongLong(), 12000);
        }
    }
}

TEST_F(AdoSqliteTest, LongValuesOfEveryLengthReadWholeInAnyOrder)
{
    // The first piece of a long value follows the length of the one before:
    // lengths around each piece size, growing, shrinking and alternating, with
    // a character of two bytes astride the boundaries.
    auto c = open();
    c->Execute(QStringLiteral("create table lv (k integer, t text)"));
    const QList<int> lengths = { 0, 1, 254, 255, 256, 257, 100, 511, 512, 513, 3, 1023, 1025, 65534, 65535, 65536,
        65537, 10, 131073, 2, 300000, 255, 4000, 1 };
    const auto textOf = [](int k, int length) {
        QString t;
        t.reserve(length);
        for (int i = 0; t.size() < length; ++i)
            t += (i + k) % 7 == 0 ? QChar(0x00e9) : QChar(u'a' + (i + k) % 26);
        return t;
    };
    for (int k = 0; k < lengths.size(); ++k) {
        const QString t = textOf(k, lengths[k]);
        c->Execute(QStringLiteral("insert into lv values (%1, %2)").arg(k).arg(omb::sqlLiteral(t)));
    }
    auto rs = AdoRecordset::create();
    rs->setCacheSize(7);
    rs->Open(QStringLiteral("select k, t from lv order by k"), c);
    int k = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++k) {
        SCOPED_TRACE(lengths[k]);
        ASSERT_EQ(rs->Fields().Item(0).Value().toInt(), k);
        const QString expected = textOf(k, lengths[k]);
        EXPECT_EQ(rs->Fields().Item(1).Value().toString(), expected) << "length " << lengths[k];
    }
    EXPECT_EQ(k, lengths.size());
}

namespace {

// Values of a table whose declared sizes SQLite does not enforce: row k holds
// text and bytes of lengthOf(k), NULL on every eleventh row.
int lengthOf(int k)
{
    static constexpr int lengths[] = { 10, 300, 2, 5, 0, 3, 4000, 1 };
    return k % 1000 == 1 ? 70000 : lengths[k % 8];
}

QString textOf(int k)
{
    QString t;
    t.reserve(lengthOf(k));
    for (int i = 0; t.size() < lengthOf(k); ++i)
        t += i == 0 && k % 5 == 0 ? QChar(0x00e9) : QChar(u'a' + (k + i) % 26);
    return t;
}

QByteArray bytesOf(int k)
{
    QByteArray b(lengthOf(k), Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((k * 7 + i) % 256);
    return b;
}

} // namespace

TEST_F(AdoSqliteTest, ValuesLongerThanTheirDeclaredSizeReadWhole)
{
    auto c = open();
    c->Execute(
        QStringLiteral("create table cut (k integer, v varchar(5), ch char(3), b blob(10), w varbinary(10), tx text)"));
    const int rows = 9000; // more than one rowset of the bound arrays
    c->BeginTrans();
    for (int k = 1; k <= rows;) {
        QStringList values;
        for (int end = k + 50; k < end && k <= rows; ++k) {
            const bool null = k % 11 == 0;
            const QString t = null ? QStringLiteral("null") : omb::sqlLiteral(textOf(k));
            const QString b
                = null ? QStringLiteral("null") : QStringLiteral("x'%1'").arg(QString::fromLatin1(bytesOf(k).toHex()));
            values << QStringLiteral("(%1, %2, %2, %3, %3, 's%1')").arg(k).arg(t, b);
        }
        c->Execute(QStringLiteral("insert into cut values ") + values.join(QLatin1Char(',')));
    }
    c->CommitTrans();
    // blockText: the text of every ASCII value comes from the block as it stands.
    const auto expectRow = [](AdoRecordset &rs, int k, bool blockText) {
        const AdoFields &f = rs.Fields();
        const bool null = k % 11 == 0;
        for (const char *name : { "v", "ch" }) {
            SCOPED_TRACE(name);
            const QVariant v = f.Item(QLatin1String(name)).Value();
            if (null) {
                EXPECT_TRUE(omb::isDbNull(v));
                continue;
            }
            EXPECT_EQ(v.toString(), textOf(k));
            QString text;
            if (blockText && k % 5 != 0) {
                EXPECT_TRUE(rs.fieldText(f.Item(QLatin1String(name)).index(), text));
                EXPECT_EQ(text, textOf(k));
            }
        }
        for (const char *name : { "b", "w" }) {
            SCOPED_TRACE(name);
            const QVariant v = f.Item(QLatin1String(name)).Value();
            if (null)
                EXPECT_TRUE(omb::isDbNull(v));
            else
                EXPECT_EQ(v.toByteArray(), bytesOf(k));
        }
    };
    struct Case
    {
        const char *select;
        long cache;
        bool ahead;
    };
    const Case cases[] = {
        { "select k, v, ch, b, w from cut order by k", 1, false },
        { "select k, v, ch, b, w from cut order by k", 7, false },
        { "select k, v, ch, b, w from cut order by k", 7, true },
        { "select k, v, ch, b, w from cut order by k", 500, true },
        // rows read one at a time beside a long column
        { "select k, v, tx, ch, b, w from cut order by k", 30, false },
        { "select k, v, tx, ch, b, w from cut order by k", 30, true },
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.select);
        SCOPED_TRACE(cs.cache);
        SCOPED_TRACE(cs.ahead);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cs.cache);
        rs->Open(QLatin1String(cs.select), c);
        rs->setReadAhead(cs.ahead);
        int k = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            ++k;
            ASSERT_EQ(rs->Fields().Item(0).Value().toInt(), k);
            SCOPED_TRACE(k);
            expectRow(*rs, k, !QLatin1String(cs.select).contains(QLatin1String("tx")));
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_EQ(k, rows);
        rs->Close();
    }
    // A client cursor reads its rows through the same cursor.
    auto rs = AdoRecordset::create();
    rs->setCursorLocation(adUseClient);
    rs->Open(QStringLiteral("select k, v, ch, b, w from cut where k <= 2100 order by k"), c, adOpenStatic);
    int k = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++k;
        SCOPED_TRACE(k);
        expectRow(*rs, k, false);
    }
    EXPECT_EQ(k, 2100);
}

TEST_F(AdoSqliteTest, NumberColumnsGiveTheValueStoredWhateverItsType)
{
    // SQLite keeps a value as it was given whatever the column's declared
    // type; its driver would turn 1.75 in an INTEGER column into 1 and a text
    // into NULL without a word.
    auto c = open();
    c->Execute(QStringLiteral("create table mixed (k integer, i integer, b bigint, r real, s smallint, tx text)"));
    const QString longText(100, QLatin1Char('n')); // longer than a number's bound buffer
    c->Execute(QStringLiteral("insert into mixed values (1, 1.75, 9007199254740993, 'not a number', 5, 't'), "
                              "(2, 'not a number', 2.5, 1.5, 'x', null), (3, 7, 'text', 3, -0.25, ''), "
                              "(4, 3000000000, null, 1e300, 70000, 't'), (5, '%1', -1, -0.5, null, 't'), "
                              "(6, '', ' 12', '', 1e20, 't')")
                   .arg(longText));
    const QVariant null = omb::dbNull();
    const QList<QList<QVariant>> expected = {
        { 1.75, qlonglong(9007199254740993LL), QStringLiteral("not a number"), 5 },
        { QStringLiteral("not a number"), 2.5, 1.5, QStringLiteral("x") },
        { qlonglong(7), QStringLiteral("text"), 3.0, -0.25 },
        { qlonglong(3000000000LL), null, 1e300, 70000 },
        { longText, qlonglong(-1), -0.5, null },
        // SQLite reads " 12" as the integer it spells; "" stays a text
        { QString(), qlonglong(12), QString(), 1e20 },
    };
    const struct
    {
        const char *select;
        long cache;
    } cases[] = {
        { "select k, i, b, r, s from mixed order by k", 2 },
        { "select k, i, b, r, s from mixed order by k", 250 },
        // the rows read value by value beside a long column
        { "select k, tx, i, b, r, s from mixed order by k", 2 },
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.select);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cs.cache);
        rs->Open(QLatin1String(cs.select), c);
        const int first = QLatin1String(cs.select).contains(QLatin1String("tx")) ? 2 : 1;
        EXPECT_EQ(rs->Fields().Item(first).Type(), adBigInt);
        EXPECT_EQ(rs->Fields().Item(first + 2).Type(), adDouble);
        for (const QList<QVariant> &row : expected) {
            ASSERT_FALSE(rs->Eof());
            SCOPED_TRACE(rs->Fields().Item(0).Value().toInt());
            for (int i = 0; i < row.size(); ++i) {
                const QVariant v = rs->Fields().Item(first + i).Value();
                EXPECT_EQ(v.typeId(), row[i].typeId()) << i;
                if (omb::isDbNull(row[i]))
                    EXPECT_TRUE(omb::isDbNull(v)) << i;
                else
                    EXPECT_EQ(v, row[i]) << i;
            }
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->Eof());
    }
}

TEST_F(AdoSqliteTest, NumbersKeepTheirExactValueAndBlobsInOtherColumnsTheirBytes)
{
    // The driver describes NUMERIC as a double column and DECIMAL as text, and
    // both are read as double columns; SQLite keeps an integer given to either
    // as an integer, a real as a real and a blob as a blob. The driver writes
    // a real in fifteen digits (the largest double as 1.79769313486232e+308,
    // past the range), an infinity as Inf and a blob as the literal X'00FF'.
    auto c = open();
    c->Execute(QStringLiteral(
        "create table exact (k integer, n numeric, d decimal, i integer, r real, t text, e decimal(20,0))"));
    c->Execute(
        QStringLiteral("insert into exact values "
                       "(1, 123456789012345678, 123456789012345678, 123456789012345678, 1.5, 'a', 9e999), "
                       "(2, 9223372036854775807, -9223372036854775808, 9223372036854775807, -0.0, 'X''0A', -9e999), "
                       "(3, -9223372036854775808, 1.5, -0, 1.7976931348623157e308, x'00ff', 1.7976931348623157e308), "
                       "(4, 9e999, x'00ff', -9e999, -1.7976931348623157e308, x'', 3000000000), "
                       "(5, x'0aff', 18446744073709551616, x'01', 9e999, null, 'x'), "
                       "(6, 5, 999999999999999, 1000000000000000, 4.9406564584124654e-324, '1.5', null), "
                       "(7, 999999999999999, -1000000000000000, 7, 1e300, 'Inf', -1.7976931348623157e308)"));
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    const QVariant null = omb::dbNull();
    const QList<QList<QVariant>> expected = {
        { qlonglong(123456789012345678LL), qlonglong(123456789012345678LL), qlonglong(123456789012345678LL), 1.5,
            QStringLiteral("a"), inf },
        { qlonglong(std::numeric_limits<qlonglong>::max()), qlonglong(std::numeric_limits<qlonglong>::min()),
            // SQLite keeps a real's -0.0 as 0
            qlonglong(std::numeric_limits<qlonglong>::max()), 0.0, QStringLiteral("X'0A"), -inf },
        { qlonglong(std::numeric_limits<qlonglong>::min()), 1.5, qlonglong(0), max, QByteArray("\x00\xff", 2), max },
        { inf, QByteArray("\x00\xff", 2), -inf, -max, QByteArray(), 3000000000.0 },
        // 2^64 is a real to SQLite, written in fifteen digits
        { QByteArray("\x0a\xff", 2), 1.84467440737096e19, QByteArray("\x01", 1), inf, null, QStringLiteral("x") },
        { 5.0, 999999999999999.0, qlonglong(1000000000000000LL), 4.9406564584124654e-324, QStringLiteral("1.5"), null },
        { 999999999999999.0, qlonglong(-1000000000000000LL), qlonglong(7), 1e300, QStringLiteral("Inf"), -max },
    };
    const struct
    {
        const char *select;
        long cache;
    } cases[] = {
        { "select k, n, d, i, r, t, e from exact order by k", 3 },
        { "select k, n, d, i, r, t, e from exact order by k", 100 },
        // value by value after a long column
        { "select t as t0, k, n, d, i, r, t, e from exact order by k", 3 },
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(cs.select);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cs.cache);
        rs->Open(QLatin1String(cs.select), c);
        const int first = QLatin1String(cs.select).contains(QLatin1String("t0")) ? 2 : 1;
        for (const int number : { 0, 1, 5 })
            EXPECT_EQ(rs->Fields().Item(first + number).Type(), adDouble) << number;
        for (const QList<QVariant> &row : expected) {
            ASSERT_FALSE(rs->Eof());
            SCOPED_TRACE(rs->Fields().Item(first - 1).Value().toInt());
            for (int i = 0; i < row.size(); ++i) {
                const QVariant v = rs->Fields().Item(first + i).Value();
                EXPECT_EQ(v.typeId(), row[i].typeId()) << i << " " << v.toString().toStdString();
                if (omb::isDbNull(row[i]))
                    EXPECT_TRUE(omb::isDbNull(v)) << i;
                else if (row[i].typeId() == QMetaType::Double)
                    EXPECT_TRUE(std::bit_cast<quint64>(v.toDouble()) == std::bit_cast<quint64>(row[i].toDouble()))
                        << i << " " << v.toDouble();
                else
                    EXPECT_EQ(v, row[i]) << i;
            }
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->Eof());
    }
}

TEST(AdoNumberTextTest, ReadsTheDriversNumberTextsAsTheNearestValue)
{
    using K = AdoNumberText::Kind;
    const double max = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *text;
        bool integerColumn;
        K kind;
        long long integer;
        double real;
    } cases[] = {
        { "123456789012345678", false, K::Integer, 123456789012345678LL, 0 },
        { "123456789012345678", true, K::Integer, 123456789012345678LL, 0 },
        { "999999999999999", false, K::Real, 0, 999999999999999.0 },
        { "-1000000000000000", false, K::Integer, -1000000000000000LL, 0 },
        { "18446744073709551616", true, K::Text, 0, 0 },
        { "18446744073709551616", false, K::Text, 0, 0 },
        { "1.79769313486232e+308", false, K::Real, 0, max },
        { "-1.79769313486232e+308", true, K::Real, 0, -max },
        { "1.79769313486233e+308", false, K::Text, 0, 0 },
        { "1e999", false, K::Text, 0, 0 },
        { "4.94065645841247e-324", false, K::Real, 0, 4.9406564584124654e-324 },
        { "Inf", false, K::Real, 0, inf },
        { "-Inf", true, K::Real, 0, -inf },
        { "inf", false, K::Text, 0, 0 },
        { "Infinity", false, K::Text, 0, 0 },
        { "-0.0", false, K::Real, 0, -0.0 },
        { "X'00FF'", false, K::Text, 0, 0 },
    };
    for (const auto &cs : cases) {
        SCOPED_TRACE(std::string(cs.text) + (cs.integerColumn ? " integer" : " real"));
        const AdoNumberText v = readNumberText(cs.text, std::ptrdiff_t(std::strlen(cs.text)), cs.integerColumn);
        EXPECT_EQ(int(v.kind), int(cs.kind));
        if (cs.kind == K::Integer) {
            EXPECT_EQ(v.integer, cs.integer);
        } else if (cs.kind == K::Real) {
            EXPECT_EQ(std::bit_cast<quint64>(v.real), std::bit_cast<quint64>(cs.real)) << v.real;
        }
    }
    const struct
    {
        const char *text;
        bool blob;
        QByteArray bytes;
    } blobs[] = {
        { "X'00FF'", true, QByteArray("\x00\xff", 2) },
        { "X''", true, QByteArray() },
        { "X'0'", false, {} },
        { "X'00ff'", false, {} },
        { "x'00FF'", false, {} },
        { "X'00FF", false, {} },
        { "X'00FG'", false, {} },
        { "X'00FF' ", false, {} },
    };
    for (const auto &b : blobs) {
        SCOPED_TRACE(b.text);
        QByteArray bytes;
        EXPECT_EQ(readBlobLiteral(b.text, std::ptrdiff_t(std::strlen(b.text)), &bytes), b.blob);
        if (b.blob) {
            EXPECT_EQ(bytes, b.bytes);
        }
    }
}
