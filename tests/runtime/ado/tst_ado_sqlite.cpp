/*
 * Runs the ADO layer against an SQLite database reached through ODBC. Each test opens a connection
 * through the fixture and checks what the ADO objects report. The tests cover connection strings,
 * errors, server and client cursors, type codes, NULL against empty, commands with parameters,
 * transactions, autocommit and schema rowsets. Rows come from the fixture's seq table or from
 * tables a test makes itself, read through Fields().Item by name or ordinal. Failures are caught
 * with errorNumberOf, whose result the tests compare against a code or against zero.
 */
#include "Sanitizers.h"
#include "tst_ado_sqlite_helpers.h"

TEST_F(AdoSqliteTest, OpensWithAdoAndOdbcStringsAndReportsProperties)
{
    // open() connects through the MSDASQL provider; the properties checked below are the ones the
    // driver reports once the connection is open.
    auto c = open();
    EXPECT_EQ(c->State(), adStateOpen);
    EXPECT_EQ(c->Properties().Item(QStringLiteral("DBMS Name")).Value().toString(), QStringLiteral("SQLite"));
    EXPECT_FALSE(c->Properties().Item(QStringLiteral("DBMS Version")).Value().toString().isEmpty());
    EXPECT_TRUE(c->Properties().contains(QStringLiteral("Server Name")));
    // No property may echo the password assignment in plain text, so each property value is
    // checked as text.
    for (const AdoProperty &p : c->Properties())
        EXPECT_FALSE(p.Value().toString().contains(QLatin1String("PWD=secret")));
    c->Close();
    EXPECT_EQ(c->State(), adStateClosed);

    // A bare ODBC string, with no provider set and no Provider key, must open the same data source
    // as well.
    auto plain = AdoConnection::create();
    plain->Open(QStringLiteral("DSN=%1").arg(dsn()));
    EXPECT_EQ(plain->State(), adStateOpen);
}

TEST_F(AdoSqliteTest, ConnectionStringTranslationAddsStreamingOnlyWhenUnset)
{
    // With the MSDASQL provider the Provider key is dropped from what reaches the driver, and
    // StepAPI=1 is added because the string sets none.
    const QString odbc = AdoConnection::odbcConnectionString(QStringLiteral("MSDASQL"),
        QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=x.db"), QString(), QString());
    EXPECT_TRUE(odbc.contains(QLatin1String("StepAPI=1")));
    EXPECT_FALSE(odbc.contains(QLatin1String("Provider")));
    // A StepAPI the caller sets wins: it stays 0 and no second StepAPI is appended.
    const QString own = AdoConnection::odbcConnectionString(
        QString(), QStringLiteral("Driver=SQLite3;Database=x;StepAPI=0"), QString(), QString());
    EXPECT_TRUE(own.contains(QLatin1String("StepAPI=0")));
    EXPECT_FALSE(own.contains(QLatin1String("StepAPI=1")));
    // For this driver string, with the trailing flag true, UseDeclareFetch=1 is added and the
    // password comes out as four asterisks.
    const QString pg = AdoConnection::odbcConnectionString(
        QString(), QStringLiteral("Driver={PostgreSQL Unicode};PWD=a;b"), QStringLiteral("u"), QString(), true);
    EXPECT_TRUE(pg.contains(QLatin1String("UseDeclareFetch=1")));
    EXPECT_TRUE(pg.contains(QLatin1String("PWD=****")));
    // A shape provider whose data provider is NONE has no ODBC form, so the call must raise
    // adErrProviderNotFound instead of returning a string.
    EXPECT_EQ(errorNumberOf([] {
        AdoConnection::odbcConnectionString(
            QString(), QStringLiteral("Provider=MSDataShape;Data Provider=NONE;"), QString(), QString());
    }),
        AdoErrorCode::adErrProviderNotFound);
}

TEST_F(AdoSqliteTest, MissingDataSourceFailsWithErrorsAndStaysClosed)
{
    auto c = AdoConnection::create();
    // Any nonzero number will do here; what matters is that the connection stays closed and Errors
    // holds an entry with both a description and an SQLSTATE.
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
    // Each cache size must read all 5000 rows. A cache of 1 means 5000 fetches, 20 means 250
    // blocks and 250 means 20 blocks, so block edges fall on different rows and a row lost or
    // repeated at an edge changes the count.
    for (long cache : { 1L, 20L, 250L }) {
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        rs->Open(QStringLiteral("select n, s from seq order by n"), c);
        // A forward server cursor does not know its size in advance and reports -1.
        EXPECT_EQ(rs->RecordCount(), -1);
        EXPECT_FALSE(rs->Bof());
        EXPECT_EQ(readSequence(*rs), 5000) << "cache " << cache;
        EXPECT_TRUE(rs->Eof());
        // Past the last row, both reading a field and moving on must raise adErrNoCurrentRecord.
        EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(0).Value(); }), AdoErrorCode::adErrNoCurrentRecord);
        EXPECT_EQ(errorNumberOf([&] { rs->MoveNext(); }), AdoErrorCode::adErrNoCurrentRecord);
        rs->Close();
    }
    // A result with no rows opens with Bof and Eof both true.
    auto empty = AdoRecordset::create();
    empty->Open(QStringLiteral("select n from seq where n < 0"), c);
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
}

TEST_F(AdoSqliteTest, ServerCursorMemoryStaysFlat)
{
    // AddressSanitizer holds freed blocks back, so resident size would grow with every block read
    // and the check would prove nothing.
    if (sanitizers::kAddress)
        GTEST_SKIP() << "resident memory is meaningless under AddressSanitizer (freed blocks stay quarantined)";
    auto c = open();
    c->Execute(QStringLiteral("create table wide (n integer, t text)"));
    // 200000 rows, each with a 200-character zero-padded text, make a result of over 40 MB.
    c->Execute(
        QStringLiteral("insert into wide with recursive r(n) as (select 1 union all select n + 1 from r where n < "
                       "200000) select n, printf('%0200d', n) from r"));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QStringLiteral("select n, t from wide"), c);
    // The first 1000 moves take the cursor past its first blocks, so the baseline already includes
    // the memory of one block.
    for (int i = 0; i < 1000; ++i)
        rs->MoveNext();
    // malloc_trim(0) gives free heap back to the system before the baseline is taken, so the
    // baseline reflects memory in use.
    malloc_trim(0);
    const long before = residentKb();
    // n starts at the 1000 rows already passed, and the loop counts the rest up to 200000.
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
    // The second query adds t, a text column and so a long one, which puts a long column among the
    // bound ones; the NULL checks must hold in both shapes.
    for (const char *sql : { "select k, v, d from nv order by k", "select k, v, d, t from nv order by k" }) {
        auto rs = c->Execute(QString::fromLatin1(sql));
        ASSERT_FALSE(rs->Eof());
        // In row 1, v holds an empty string. It must stay a value and not become DBNull, and it
        // must read back as an empty string. The lookup by "V" shows that field names match
        // without regard to case.
        EXPECT_FALSE(omb::isDbNull(rs->Fields().Item(QStringLiteral("v")).Value()));
        EXPECT_EQ(rs->Fields().Item(QStringLiteral("V")).Value().toString(), QString());
        EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("d")).Value()));
        rs->MoveNext();
        // Row 2 swaps the two: v is NULL while d holds a date.
        EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("v")).Value()));
        EXPECT_EQ(rs->Fields().Item(QStringLiteral("d")).Value().toDate(), QDate(2024, 2, 29));
        // ActualSize is 6, not the 10 characters of the date as written, so it measures the value
        // the field holds rather than the stored text.
        EXPECT_EQ(rs->Fields().Item(QStringLiteral("d")).ActualSize(), 6);
    }
}

TEST_F(AdoSqliteTest, LongColumnReadsBesideBoundColumns)
{
    auto c = open();
    // The check lives in a shared helper, which is given the table name and the declared type of
    // its long column.
    expectLongColumnAmongBound(*c, QStringLiteral("lb"), QStringLiteral("text"));
}

TEST_F(AdoSqliteTest, TypeCodesFollowTheDeclaredTypes)
{
    auto c = open();
    // Every declared type gets its own column, so the single row inserted below can be checked
    // against the type code each field reports.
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
    // vc takes its declared length of 20. i is 8 bytes wide with a precision of 19, the digit
    // count of the largest 64-bit integer, 9223372036854775807.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("vc")).DefinedSize(), 20);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("i")).DefinedSize(), 8);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("i")).Precision(), 19);
    // d20 is a double column, so its size is the 8 bytes of a double and not 20 digits.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("d20")).DefinedSize(), 8);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("i")).Value(), QVariant(qlonglong(7)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("it")).Value(), QVariant(qlonglong(8)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("dc")).Value(), QVariant(2.5));
    EXPECT_TRUE(rs->Fields().Item(QStringLiteral("tx")).Attributes() & adFldLong);
    EXPECT_TRUE(rs->Fields().Item(QStringLiteral("i")).Attributes() & adFldFixed);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so it reads back equal
    // only if it stays a 64-bit integer the whole way.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("bi")).Value().toLongLong(), 9007199254740993LL);
    // The fraction .789 must survive as milliseconds.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("ts")).Value().toDateTime(),
        QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12, 789)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("tm")).Value().toTime(), QTime(10, 11, 12));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("bo")).Value().toBool(), true);
    // GetChunk reads a long field piece by piece, each call going on from where the last one
    // stopped. From "long", a chunk of 2 gives "lo", a request for 10 gives the remaining "ng",
    // and a call after the end yields DBNull.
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
    // Ordering by rowid keeps the rows in insertion order, so they pair up with the expected list.
    auto rs = c->Execute(QStringLiteral("select n from wide order by rowid"));
    // a 64-bit column, whose values are all 64-bit integers
    EXPECT_EQ(rs->Fields().Item(0).Type(), adBigInt);
    // 3000000000 lies past 2147483647, the largest 32-bit value, and -9223372036854775807 is one
    // above the smallest 64-bit value. The NULL sits among them, so a null in mid-result is
    // checked as well.
    const QList<QVariant> expected = { QVariant(qlonglong(3000000000LL)), QVariant(qlonglong(-5)), omb::dbNull(),
        QVariant(qlonglong(-9223372036854775807LL)), QVariant(qlonglong(2147483647)) };
    for (const QVariant &want : expected) {
        ASSERT_FALSE(rs->Eof());
        const QVariant v = rs->Fields().Item(0).Value();
        if (omb::isDbNull(want)) {
            EXPECT_TRUE(omb::isDbNull(v));
        } else {
            EXPECT_EQ(v.toLongLong(), want.toLongLong());
            // Comparing type ids requires every value to arrive as qlonglong, even -5 and
            // 2147483647, which would fit in 32 bits.
            EXPECT_EQ(v.typeId(), want.typeId()) << want.toLongLong();
        }
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->Eof());
}

// SQLite keeps any text in a date column: one that is no date is the value as
// stored, never a part of it read as a day, nor a value that cannot be read.
// (A value the provider cannot deliver raises DB_E_ERRORSOCCURRED: tst_ado_host.)
TEST_F(AdoSqliteTest, AValueOfADateColumnThatIsNoDateIsTheTextStored)
{
    auto c = open();
    c->Execute(QStringLiteral("create table bad (d date, n integer)"));
    // Three rows: text that is no date, a date with a time, and a date alone.
    c->Execute(QStringLiteral("insert into bad values ('not a date', 5), ('2024-02-29 12:00:00', 6), "
                              "('2024-02-29', 7)"));
    auto rs = c->Execute(QStringLiteral("select d, n from bad"));
    EXPECT_EQ(rs->Fields().Item(0).Value(), QVariant(QStringLiteral("not a date")));
    EXPECT_EQ(rs->Fields().Item(1).Value().toInt(), 5);
    rs->MoveNext();
    // A date followed by a time is not cut down to its day; the whole text comes back.
    EXPECT_EQ(rs->Fields().Item(0).Value(), QVariant(QStringLiteral("2024-02-29 12:00:00")));
    rs->MoveNext();
    // Only a value that is a date alone reads as a QDate.
    EXPECT_EQ(rs->Fields().Item(0).Value(), QVariant(QDate(2024, 2, 29)));
}

TEST_F(AdoSqliteTest, CommandExecuteCountsRowsAndReportsSyntaxErrors)
{
    auto c = open();
    sequence(c, 10);
    auto cmd = AdoCommand::create();
    cmd->setActiveConnection(c);
    // seq holds n from 1 to 10, so n <= 3 updates three rows.
    cmd->setCommandText(QStringLiteral("update seq set s = 'x' where n <= 3"));
    long affected = 0;
    auto rs = cmd->Execute(&affected);
    EXPECT_EQ(affected, 3);
    // An update returns no rows, so the recordset it gives back is closed.
    EXPECT_EQ(rs->State(), adStateClosed);

    cmd->setCommandText(QStringLiteral("selec nonsense"));
    // Errors is cleared first, so the entries checked below come from this failure alone.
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
    // Refresh asks the driver to describe the markers in the command text.
    cmd->Parameters().Refresh();
    ASSERT_EQ(cmd->Parameters().Count(), 2);
    // SQLite's driver describes every marker as LONGVARCHAR, whatever the
    // statement does with it: no type, so a value binds by its own.
    EXPECT_EQ(cmd->Parameters().Item(0).Type(), adVariant);
    EXPECT_EQ(cmd->Parameters().Item(1).Type(), adVariant);
    EXPECT_EQ(cmd->Parameters().Item(0).Direction(), adParamInput);
    // With n >= 8 over 1 to 10, and no s equal to "nothing", three rows match: 8, 9 and 10.
    cmd->Parameters().Item(0).setValue(8);
    cmd->Parameters().Item(1).setValue(QStringLiteral("nothing"));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(100);
    // Opening the recordset on the command runs it with the values set above, and ActiveCommand
    // then points back to that same command.
    rs->Open(cmd);
    long n = 0;
    for (; !rs->Eof(); rs->MoveNext())
        ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rs->ActiveCommand(), cmd);

    auto bad = AdoCommand::create();
    bad->setActiveConnection(c);
    bad->setCommandText(QStringLiteral("select * from no_such_table where a = ?"));
    // Describing the markers of a statement that names a missing table fails. The test expects the
    // driver's own error and not the DB_E_PARAMUNAVAILABLE code.
    const long number = errorNumberOf([&] { bad->Parameters().Refresh(); });
    EXPECT_NE(number, 0);
    EXPECT_NE(number, AdoErrorCode::DB_E_PARAMUNAVAILABLE);
}

TEST_F(AdoSqliteTest, TransactionsCommitAndRollBack)
{
    auto c = open();
    c->Execute(QStringLiteral("create table tx (n integer)"));
    // BeginTrans returns the nesting level, which is 1 for the first transaction.
    EXPECT_EQ(c->BeginTrans(), 1);
    c->Execute(QStringLiteral("insert into tx values (1)"));
    c->RollbackTrans();
    c->BeginTrans();
    c->Execute(QStringLiteral("insert into tx values (2)"));
    c->CommitTrans();
    // Row 1 was rolled back and row 2 committed, so the count is 1 and the max is 2.
    auto rs = c->Execute(QStringLiteral("select count(*), max(n) from tx"));
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 1);
    EXPECT_EQ(rs->Fields().Item(1).Value().toInt(), 2);
    // With no transaction open, CommitTrans raises an error.
    EXPECT_NE(errorNumberOf([&] { c->CommitTrans(); }), 0);
    // The isolation level that was set is the one read back.
    c->setIsolationLevel(adXactReadCommitted);
    EXPECT_EQ(c->IsolationLevel(), adXactReadCommitted);
}

TEST_F(AdoSqliteTest, ClientCursorCountsMovesDetachesClonesAndGetsRows)
{
    auto c = open();
    sequence(c, 30);
    auto rs = AdoRecordset::create();
    // The client cursor knows its count of 30 up front and can jump to the last row and back.
    rs->setCursorLocation(adUseClient);
    rs->setCacheSize(1000);
    rs->Open(QStringLiteral("select n, s from seq order by n"), c);
    EXPECT_EQ(rs->RecordCount(), 30);
    rs->MoveLast();
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 30);
    rs->MoveFirst();
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    // Detaching before Close lets the rows outlive the connection; the reads below need no
    // connection.
    rs->setActiveConnection(nullptr);
    c->Close();
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("S")).Value().toString(), QStringLiteral("row 1"));
    // The clone moves on its own: its MoveLast leaves the original at position 1.
    auto clone = rs->Clone();
    clone->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    // Move(27) from position 1 lands on row 28.
    rs->Move(27);
    // GetRows(-1) takes every row from the current one to the end, here rows 28 to 30. It reads
    // the fields s and "0", the latter read as ordinal 0, which is n. The result is indexed by
    // field first and then by row, so rows[0][0] is s of row 28 and rows[1][2] is n of row 30.
    const auto rows = rs->GetRows(-1, { QStringLiteral("s"), QStringLiteral("0") });
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), 3);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("row 28"));
    EXPECT_EQ(rows[1][2].toInt(), 30);
    // GetRows leaves the cursor past the last row it read.
    EXPECT_TRUE(rs->Eof());
}

TEST_F(AdoSqliteTest, CloseOfTheConnectionEndsItsLiveCursors)
{
    auto c = open();
    sequence(c, 1000);
    auto rs = AdoRecordset::create();
    // With a cache of 10, only the first block of the 1000 rows has been fetched when the
    // connection closes.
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
    // 25 rows with a cache of 10 take three fetches, and the loop reads all of them before Close.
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
    // With autocommit off, work stays open until Commit or Rollback, without any BeginTrans.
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
    // Of rows 1 to 4, rows 1 and 4 were rolled back, so 2 rows remain.
    EXPECT_EQ(count(), 2);
    // Pending work is rolled back when the connection closes, and the setting outlives it.
    c->Execute(QStringLiteral("insert into work values (5)"));
    c->Close();
    c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
    EXPECT_FALSE(c->AutoCommit());
    // Row 5 was pending at Close and is gone, so the count is still 2; autocommit is still off
    // after reopening.
    EXPECT_EQ(count(), 2);
    c->RollbackTrans();
    // With autocommit on again, Commit without a transaction is refused as before.
    c->setAutoCommit(true);
    EXPECT_THROW(c->CommitTrans(), OmbError);
    // Row 6 commits on its own, which brings the count to 3.
    c->Execute(QStringLiteral("insert into work values (6)"));
    EXPECT_EQ(count(), 3);
}

TEST_F(AdoSqliteTest, SchemaRowsetsUseOleDbNames)
{
    auto c = open();
    // parent has a primary key and a NOT NULL column with a default. child has a foreign key to
    // parent and a unique index, so each schema rowset below has a row to find.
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

    // Restrictions go by position in the OLE DB order. The table name is third for columns and
    // primary keys, and fifth for indexes; for foreign keys the sixth position is the foreign-key
    // table.
    auto cols = c->OpenSchema(adSchemaColumns, { QVariant(), QVariant(), QStringLiteral("parent"), QVariant() });
    ASSERT_EQ(cols->RecordCount(), 2);
    // The last of parent's two columns is name, at ordinal 2. Its row carries the declared length
    // 30, NOT NULL and the default.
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
    // COLLATION "A" marks an ascending index column.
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
    // A foreign key declared without an ON UPDATE clause reports NO ACTION.
    EXPECT_EQ(fk->Fields().Item(QStringLiteral("UPDATE_RULE")).Value().toString(), QStringLiteral("NO ACTION"));

    // SQLite has no schemas: the schemata rowset fails and callers fall back.
    EXPECT_NE(errorNumberOf([&] { c->OpenSchema(adSchemaSchemata); }), 0);
    // The functions rowset is not offered at all and is refused with adErrFeatureNotAvailable.
    EXPECT_EQ(errorNumberOf([&] { c->OpenSchema(adSchemaFunctions); }), AdoErrorCode::adErrFeatureNotAvailable);
    auto lit = c->OpenSchema(adSchemaDBInfoLiterals);
    EXPECT_GT(lit->RecordCount(), 0);
    // The procedures rowset is empty but still carries its columns, the fourth of which is
    // PROCEDURE_TYPE.
    auto procs = c->OpenSchema(adSchemaProcedures);
    EXPECT_EQ(procs->RecordCount(), 0);
    EXPECT_EQ(procs->Fields().Item(3).Name(), QStringLiteral("PROCEDURE_TYPE"));
}

// Catalog values longer than the reader's buffer arrive whole; schema rowsets
// stay open for additions as before.
TEST_F(AdoSqliteTest, SchemaRowsetsKeepLongValuesWhole)
{
    auto c = open();
    // 1500 'y' characters make a column default whose text must come back whole.
    const QString longDefault = QString(1500, QLatin1Char('y'));
    c->Execute(QStringLiteral("create table wide (id integer, note varchar(2000) default '%1')").arg(longDefault));
    auto cols = c->OpenSchema(adSchemaColumns, { QVariant(), QVariant(), QStringLiteral("wide"), QVariant() });
    ASSERT_EQ(cols->RecordCount(), 2);
    cols->MoveLast();
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString(), QStringLiteral("note"));
    // The test asks only that all 1500 characters appear within COLUMN_DEFAULT, not that the value
    // equal them.
    EXPECT_TRUE(cols->Fields().Item(QStringLiteral("COLUMN_DEFAULT")).Value().toString().contains(longDefault));
    EXPECT_TRUE(omb::isDbNull(cols->Fields().Item(QStringLiteral("COLUMN_GUID")).Value()));
    // With batch optimistic locking the schema rowset takes new rows: AddNew and Update raise its
    // count from 2 to 3.
    EXPECT_EQ(cols->LockType(), adLockBatchOptimistic);
    cols->AddNew();
    cols->Fields().Item(QStringLiteral("COLUMN_NAME")).setValue(QStringLiteral("added"));
    cols->Update();
    EXPECT_EQ(cols->RecordCount(), 3);
}
