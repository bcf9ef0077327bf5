#include "AdoTestHelpers.h"
#include "DriverDateCases.h"
#include "HostOdbcTest.h"
#include "Sanitizers.h"
#include "SavedDeclarations.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>

class AdoHostTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_conn = AdoConnection::create();
        m_conn->setProvider(QStringLiteral("MSDASQL"));
        m_conn->Open(QStringLiteral("DSN=%1;UID=%2;PWD=%3;").arg(dsn(), user(), password()));
        m_schema = QStringLiteral("adotest_%1").arg(QCoreApplication::applicationPid());
        m_conn->Execute(QStringLiteral("drop schema if exists %1 cascade").arg(m_schema));
        m_conn->Execute(QStringLiteral("create schema %1").arg(m_schema));
        m_conn->Execute(QStringLiteral("set search_path to %1, public").arg(m_schema));
    }
    void TearDown() override
    {
        if (m_conn && m_conn->State() == adStateOpen) {
            try {
                m_conn->Execute(QStringLiteral("drop schema if exists %1 cascade").arg(m_schema));
            } catch (...) {
            }
        }
    }
    AdoConnectionPtr m_conn;
    QString m_schema;
};

TEST_F(AdoHostTest, PropertiesAndIsolationLevels)
{
    EXPECT_EQ(m_conn->Properties().Item(QStringLiteral("DBMS Name")).Value().toString(), QStringLiteral("PostgreSQL"));
    EXPECT_FALSE(m_conn->Properties().Item(QStringLiteral("DBMS Version")).Value().toString().isEmpty());
    EXPECT_FALSE(m_conn->Properties().Item(QStringLiteral("Server Name")).Value().toString().isEmpty());
    for (const AdoProperty &p : m_conn->Properties())
        EXPECT_FALSE(p.Value().toString().contains(password())) << p.Name().toStdString();
    auto lit = m_conn->OpenSchema(adSchemaDBInfoLiterals);
    QString sep;
    for (; !lit->Eof(); lit->MoveNext())
        if (lit->Fields().Item(0).Value().toString() == QLatin1String("CATALOG_SEPARATOR"))
            sep = lit->Fields().Item(1).Value().toString();
    EXPECT_EQ(sep, QStringLiteral("."));

    const std::pair<long, const char *> levels[] = { { 256, "read uncommitted" }, { 4096, "read committed" },
        { 65536, "repeatable read" }, { 1048576, "serializable" } };
    for (const auto &[ado, pg] : levels) {
        m_conn->setIsolationLevel(ado);
        EXPECT_EQ(m_conn->IsolationLevel(), ado);
        auto rs = m_conn->Execute(QStringLiteral("show transaction_isolation"));
        EXPECT_EQ(rs->Fields().Item(0).Value().toString(), QString::fromLatin1(pg));
    }
}

TEST_F(AdoHostTest, WrongPasswordAndDroppedServerGiveErrorsNotCrashes)
{
    auto bad = AdoConnection::create();
    EXPECT_NE(errorNumberOf([&] { bad->Open(QStringLiteral("DSN=%1;UID=%2;PWD=wrong").arg(dsn(), user())); }), 0);
    EXPECT_EQ(bad->State(), adStateClosed);
    ASSERT_GT(bad->Errors().Count(), 0);
    EXPECT_TRUE(bad->Errors().Item(0).Description().contains(QLatin1String("password authentication failed")));
    EXPECT_FALSE(bad->Errors().Item(0).SQLState().isEmpty());

    auto victim = AdoConnection::create();
    victim->Open(connectionString());
    const int pid = victim->Execute(QStringLiteral("select pg_backend_pid()"))->Fields().Item(0).Value().toInt();
    m_conn->Execute(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    victim->Errors().Clear();
    EXPECT_NE(errorNumberOf([&] { victim->Execute(QStringLiteral("select 1")); }), 0);
    EXPECT_GT(victim->Errors().Count(), 0);
    victim->Close();
}

TEST_F(AdoHostTest, ServerCursorReadsInBlocksAndKeepsMemoryFlat)
{
    if (sanitizers::kAddress)
        GTEST_SKIP() << "resident memory is meaningless under AddressSanitizer (freed blocks stay quarantined)";
    m_conn->Execute(
        QStringLiteral("create table seq as select n, repeat('x', 200) as t from generate_series(1, 200000) n"));
    for (long cache : { 1L, 20L, 250L }) {
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        rs->Open(QStringLiteral("select n from seq where n <= 5000 order by n"), m_conn);
        EXPECT_EQ(readSequence(*rs), 5000) << cache;
    }
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QStringLiteral("select n, t from seq"), m_conn);
    for (int i = 0; i < 1000; ++i)
        rs->MoveNext();
    malloc_trim(0);
    const long before = residentKb();
    long n = 1000;
    for (; !rs->Eof(); rs->MoveNext())
        ++n;
    EXPECT_EQ(n, 200000);
    EXPECT_LT(residentKb() - before, 8 * 1024);
}

TEST_F(AdoHostTest, LongColumnReadsBesideBoundColumns)
{
    expectLongColumnAmongBound(*m_conn, QStringLiteral("lb"), QStringLiteral("text"));
    expectLongColumnAmongBound(*m_conn, QStringLiteral("lbv"), QStringLiteral("varchar(200000)"));
}

TEST_F(AdoHostTest, TypeCodesValuesAndCaseInsensitiveNames)
{
    m_conn->Execute(
        QStringLiteral("create table ty (i integer, si smallint, bi bigint, d double precision, r real, nm "
                       "numeric(31,10), nu numeric, "
                       "vc varchar(20), ch char(10), tx text, dt date, tm time, ts timestamp, by bytea, bo boolean)"));
    m_conn->Execute(QStringLiteral(
        "insert into ty values (7, 2, 9007199254740993, 0.25, 1.5, 123456789012345678901.0123456789, "
        "1234567890.123456789012, 'v', 'c', 'long', '2024-01-02', '10:11:12', '2024-01-02 10:11:12.345678', "
        "'\\x00ff10', true)"));
    m_conn->Execute(QStringLiteral("insert into ty (i, vc) values (8, '')"));
    auto rs = m_conn->Execute(QStringLiteral("select * from ty order by i"));
    const QList<std::pair<const char *, int>> expected = { { "I", adInteger }, { "SI", adSmallInt }, { "BI", adBigInt },
        { "D", adDouble }, { "R", adSingle }, { "NM", adNumeric }, { "NU", adNumeric }, { "VC", adVarChar },
        { "CH", adChar }, { "TX", adLongVarChar }, { "DT", adDBDate }, { "TM", adDBTime }, { "TS", adDBTimeStamp },
        { "BY", adLongVarBinary }, { "BO", adBoolean } };
    for (const auto &[name, type] : expected)
        EXPECT_EQ(rs->Fields().Item(QString::fromLatin1(name)).Type(), type) << name;
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("NM")).Precision(), 31);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("NM")).NumericScale(), 10);
    EXPECT_EQ(
        rs->Fields().Item(QStringLiteral("NM")).Value().toString(), QStringLiteral("123456789012345678901.0123456789"));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("NU")).Value().toString(), QStringLiteral("1234567890.123456789012"));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("BI")).Value().toLongLong(), 9007199254740993LL);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("CH")).Value().toString(), QStringLiteral("c         "));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("TS")).Value().toDateTime(),
        QDateTime(QDate(2024, 1, 2), QTime(10, 11, 12, 346)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("BO")).Value(), QVariant(true));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("BY")).Value().toByteArray(), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(
        rs->Fields().Item(QStringLiteral("vc")).Properties().Item(QStringLiteral("BASECOLUMNNAME")).Value().toString(),
        QStringLiteral("VC")); // the column's name on the host, as the driver gives it
    rs->MoveNext();
    EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("BO")).Value()));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("VC")).Value(), QVariant(QString()));
    EXPECT_FALSE(omb::isDbNull(rs->Fields().Item(QStringLiteral("VC")).Value()));
}

TEST_F(AdoHostTest, DatesAndTimestampsReadAsTheirCalendarDays)
{
    // Every month length, leap and century rules, and the ends of the range the
    // host's dates take, through the bound block read.
    m_conn->Execute(QStringLiteral(
        "create table days as select d::date as d, d + time '13:14:15.5' as ts, to_char(d, 'YYYY-MM-DD') as t "
        "from generate_series(timestamp '0001-01-01', timestamp '9999-12-31', interval '37 days') d "
        "union all select x, x + time '00:00:01', to_char(x, 'YYYY-MM-DD') from unnest(array['0001-01-01', "
        "'0004-02-29', '1600-02-29', '1700-02-28', '1700-03-01', '1900-02-28', '1900-03-01', '2000-02-29', "
        "'2000-03-01', '2024-02-29', '2100-02-28', '2100-03-01', '9999-12-31']::date[]) x"));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QStringLiteral("select d, ts, t from days"), m_conn);
    int rows = 0, wrong = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++rows) {
        const QDate expected = QDate::fromString(rs->Fields().Item(2).Value().toString(), Qt::ISODate);
        const QVariant d = rs->Fields().Item(0).Value();
        const QDateTime ts = rs->Fields().Item(1).Value().toDateTime();
        if (d.typeId() != QMetaType::QDate || d.toDate() != expected || ts.date() != expected) {
            if (++wrong <= 5)
                ADD_FAILURE() << rs->Fields().Item(2).Value().toString().toStdString() << " read as "
                              << d.toDate().toString(Qt::ISODate).toStdString() << " and "
                              << ts.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_EQ(rows, 98705 + 13); // 3,652,058 days of the range in steps of 37, and the list
    EXPECT_EQ(wrong, 0);
}

TEST_F(AdoHostTest, TimesAndTimestampsKeepTheFractionDigitsOfTheirType)
{
    // The field's value holds milliseconds; the exact value, which the
    // readers that write text ask for, has the digits the column's type has
    // for every value of the column. A type without digits of a second gives
    // its value as before. PostgreSQL's time(6): the host's TIME (a plain
    // `time` on the stand-in) has whole seconds.
    m_conn->Execute(QStringLiteral("create table fr (k integer, ts timestamp, ts3 timestamp(3), ts0 timestamp(0), "
                                   "tm time(6), tm3 time(3), tm0 time(0), tx text)"));
    m_conn->Execute(QStringLiteral(
        "insert into fr values "
        "(1, '2024-02-29 23:59:59.123456', '2024-02-29 23:59:59.5', '2024-02-29 23:59:59', '12:34:56.123456', "
        "'12:34:56.5', '12:34:56', 't'), "
        "(2, '2024-01-02 00:00:00', '2024-01-02 00:00:00', '2024-01-02 00:00:00', '00:00:00', '01:02:03', '01:02:03', "
        "'t'), "
        "(3, '1999-12-31 00:00:00.1', null, null, '23:59:59.999999', null, null, 't')"));
    const QStringList columns = { "ts", "ts3", "ts0", "tm", "tm3", "tm0" };
    // the exact value's ISO text, or the plain value's
    const QList<QStringList> expected = {
        { "2024-02-29 23:59:59.123456", "2024-02-29 23:59:59.500", "2024-02-29T23:59:59", "12:34:56.123456",
            "12:34:56.500", "12:34:56" },
        { "2024-01-02 00:00:00.000000", "2024-01-02 00:00:00.000", "2024-01-02T00:00:00", "00:00:00.000000",
            "01:02:03.000", "01:02:03" },
        { "1999-12-31 00:00:00.100000", "#NULL#", "#NULL#", "23:59:59.999999", "#NULL#", "#NULL#" },
    };
    const QList<QVariant> values = { QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123)),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 500)), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)),
        QTime(12, 34, 56, 123), QTime(12, 34, 56, 500), QTime(12, 34, 56) };
    // bound, and value by value after a long column
    for (const QString &select : { QStringLiteral("select k, ts, ts3, ts0, tm, tm3, tm0 from fr order by k"),
             QStringLiteral("select k, tx, ts, ts3, ts0, tm, tm3, tm0 from fr order by k") }) {
        SCOPED_TRACE(select.toStdString());
        auto rs = AdoRecordset::create();
        rs->setCacheSize(2);
        rs->Open(select, m_conn);
        const int first = select.contains(QLatin1String("tx")) ? 2 : 1;
        for (int c = 3; c < 6; ++c)
            EXPECT_EQ(rs->Fields().Item(first + c).Type(), adDBTime) << c;
        for (const QStringList &row : expected) {
            ASSERT_FALSE(rs->Eof());
            for (int c = 0; c < columns.size(); ++c) {
                SCOPED_TRACE(columns[c].toStdString() + " " + row[c].toStdString());
                const QVariant v = rs->fieldExactValue(first + c);
                if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
                    const auto *t = static_cast<const AdoTimestamp *>(v.constData());
                    EXPECT_EQ(t->isoText(), row[c]);
                    EXPECT_EQ(t->isTimeOfDay(), c >= 3);
                    // the exact value converts to the field's value
                    EXPECT_EQ(t->value(), rs->Fields().Item(first + c).Value());
                } else {
                    const QString text = omb::isDbNull(v) ? QStringLiteral("#NULL#")
                        : v.typeId() == QMetaType::QTime  ? v.toTime().toString(Qt::ISODate)
                                                          : v.toDateTime().toString(Qt::ISODate);
                    EXPECT_EQ(text, row[c]);
                }
            }
            if (rs->Fields().Item(0).Value().toInt() == 1) {
                for (int c = 0; c < columns.size(); ++c)
                    EXPECT_EQ(rs->Fields().Item(first + c).Value(), values[c]) << c;
            }
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->Eof());
    }
}

TEST_F(AdoHostTest, DatesTheDriverCannotParseAreTheServersTextOrRefusedNotMadeUp)
{
    // Generic mode: psqlODBC straight to the server, whose dates and
    // timestamps reach past the driver's four-digit year. A value no
    // structure holds is the server's text where the driver tells it (its
    // infinities, a timestamp before the common era); one it cannot tell is
    // refused, never shown as another day; each is read bound and value by
    // value (after a long column).
    auto conn = AdoConnection::create();
    conn->setProvider(QStringLiteral("MSDASQL"));
    conn->Open(genericHostConnectionString(user(), password()));
    conn->Execute(QStringLiteral("set search_path to %1, public").arg(m_schema));
    const auto &cases = driverDateCases;
    conn->Execute(QStringLiteral("create table farday (k integer, tx text, d date, ts timestamp)"));
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const bool date = qstrcmp(cases[k].type, "date") == 0;
        conn->Execute(
            QStringLiteral("insert into farday values (%1, 't', %2, %3)")
                .arg(k)
                .arg(date ? QStringLiteral("'%1'").arg(QLatin1String(cases[k].server)) : QStringLiteral("null"),
                    date ? QStringLiteral("null") : QStringLiteral("'%1'").arg(QLatin1String(cases[k].server))));
    }
    for (const QString &select : { QStringLiteral("select k, d, ts from farday order by k"),
             QStringLiteral("select k, tx, d, ts from farday order by k") }) {
        SCOPED_TRACE(select.toStdString());
        auto rs = AdoRecordset::create();
        rs->setCacheSize(3);
        rs->Open(select, conn);
        const int dateAt = rs->Fields().Count() - 2;
        for (const DriverDateCase &c : cases) {
            ASSERT_FALSE(rs->Eof());
            SCOPED_TRACE(std::string(c.type) + " " + c.server);
            const bool date = qstrcmp(c.type, "date") == 0;
            const int at = date ? dateAt : dateAt + 1;
            if (c.serverText) {
                EXPECT_EQ(rs->Fields().Item(at).Value(), QVariant(QString::fromLatin1(c.serverText)));
                EXPECT_EQ(rs->fieldExactValue(at), QVariant(QString::fromLatin1(c.serverText)));
            } else if (c.refused) {
                EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(at).Value(); }), AdoErrorCode::DB_E_ERRORSOCCURRED)
                    << rs->fieldExactValue(at).toString().toStdString();
            } else if (date) {
                EXPECT_EQ(rs->Fields().Item(at).Value(), QVariant(QDate(c.y, c.m, c.d)));
            } else {
                const QVariant v = rs->fieldExactValue(at);
                ASSERT_EQ(v.metaType(), QMetaType::fromType<AdoTimestamp>());
                const auto *t = static_cast<const AdoTimestamp *>(v.constData());
                EXPECT_EQ(t->date, QDate(c.y, c.m, c.d));
                EXPECT_EQ(QList<int>({ t->hour, t->minute, t->second }), QList<int>({ c.h, c.mi, c.s }));
                EXPECT_EQ(t->nanoseconds, c.ns);
                EXPECT_EQ(rs->Fields().Item(at).Value(), t->value());
            }
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->Eof());
    }
}

TEST_F(AdoHostTest, ParameterDiscoveryAndProcedureCalls)
{
    m_conn->Execute(QStringLiteral("create table t (a integer, b varchar(30), c numeric(9,2), d date)"));
    m_conn->Execute(
        QStringLiteral("insert into t values (1, 'one', 1.50, '2024-01-01'), (2, 'two', 2.50, '2024-01-02')"));
    auto cmd = AdoCommand::create();
    cmd->setActiveConnection(m_conn);
    cmd->setCommandText(QStringLiteral("select a, b from t where a >= ? and b <> ? and c < ? and d <= ?"));
    cmd->Parameters().Refresh();
    ASSERT_EQ(cmd->Parameters().Count(), 4);
    EXPECT_EQ(cmd->Parameters().Item(0).Type(), adInteger);
    // PostgreSQL infers text for a marker compared with a varchar column.
    EXPECT_EQ(cmd->Parameters().Item(1).Type(), adLongVarChar);
    EXPECT_EQ(cmd->Parameters().Item(2).Type(), adNumeric);
    EXPECT_EQ(cmd->Parameters().Item(3).Type(), adDBDate);
    auto rs = cmd->Execute(nullptr, { 1, QStringLiteral("one"), QStringLiteral("9.99"), QDate(2024, 12, 31) });
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("A")).Value().toInt(), 2);

    m_conn->Execute(QStringLiteral("create procedure p_inout(in a integer, inout b integer) language plpgsql as $$ "
                                   "begin b := a + b; end $$"));
    auto call = AdoCommand::create();
    call->setActiveConnection(m_conn);
    call->setCommandText(QStringLiteral("call p_inout(?, ?)"));
    call->setCommandType(adCmdUnknown);
    call->setPrepared(true);
    call->Parameters().Refresh();
    ASSERT_EQ(call->Parameters().Count(), 2);
    EXPECT_EQ(call->Parameters().Item(0).Direction(), adParamInput);
    EXPECT_EQ(call->Parameters().Item(1).Direction(), adParamInputOutput);
    call->Properties().Item(QStringLiteral("Force no parameter rebinding when executing a command")).setValue(false);
    call->Parameters().Item(0).setValue(5);
    call->Parameters().Item(1).setValue(7);
    long affected = 0;
    call->Execute(&affected);
    EXPECT_EQ(call->Parameters().Item(1).Value().toInt(), 12);

    // The call escape runs the procedure, as the host runs it (the driver
    // sends it as a SELECT, which the host stand-in takes as the CALL).
    auto escaped = AdoCommand::create();
    escaped->setActiveConnection(m_conn);
    escaped->setCommandText(QStringLiteral("{call p_inout(?, ?)}"));
    m_conn->Errors().Clear();
    const long number = errorNumberOf([&] {
        escaped->Parameters().Refresh();
        escaped->Execute(nullptr, { 1, 2 });
    });
    EXPECT_EQ(number, 0) << (m_conn->Errors().Count() ? m_conn->Errors().Item(0).Description().toStdString() : "");
    ASSERT_EQ(escaped->Parameters().Count(), 2);
    EXPECT_EQ(escaped->Parameters().Item(1).Value().toInt(), 3);
}

TEST_F(AdoHostTest, NoticesAreRecordedNotRaised)
{
    m_conn->Errors().Clear();
    m_conn->Execute(QStringLiteral("do $$ begin raise notice 'hello from the host'; end $$"));
    ASSERT_GT(m_conn->Errors().Count(), 0);
    EXPECT_TRUE(m_conn->Errors().Item(0).Description().contains(QLatin1String("hello from the host")));
    EXPECT_EQ(m_conn->Errors().Item(0).Number(), 0);
}

TEST_F(AdoHostTest, SchemaRowsetsOnTablesOfTheTest)
{
    m_conn->Execute(
        QStringLiteral("create table parent (id integer primary key, name varchar(30) not null default 'x')"));
    m_conn->Execute(QStringLiteral("create table child (cid integer, pid integer, amount numeric(9,2), constraint "
                                   "child_fk foreign key (pid) references parent(id) on delete cascade)"));
    m_conn->Execute(QStringLiteral("create unique index child_ix on child (cid desc)"));
    m_conn->Execute(QStringLiteral("create view v_child as select * from child"));

    auto schemata = m_conn->OpenSchema(adSchemaSchemata);
    QStringList names;
    for (; !schemata->Eof(); schemata->MoveNext())
        names << schemata->Fields().Item(QStringLiteral("SCHEMA_NAME")).Value().toString();
    EXPECT_TRUE(names.contains(m_schema.toUpper())); // libraries are listed as the host spells them

    // The rowsets find objects by their names on the host, and give them so.
    const QString library = m_schema.toUpper();
    auto tables = m_conn->OpenSchema(adSchemaTables, { QVariant(), library, QVariant(), QVariant() });
    QStringList found;
    for (; !tables->Eof(); tables->MoveNext())
        found << tables->Fields().Item(QStringLiteral("TABLE_NAME")).Value().toString() + QLatin1Char(':')
                + tables->Fields().Item(QStringLiteral("TABLE_TYPE")).Value().toString();
    found.sort();
    EXPECT_EQ(found,
        (QStringList {
            QStringLiteral("CHILD:TABLE"), QStringLiteral("PARENT:TABLE"), QStringLiteral("V_CHILD:VIEW") }));

    auto cols = m_conn->OpenSchema(adSchemaColumns, { QVariant(), library, QStringLiteral("CHILD"), QVariant() });
    ASSERT_EQ(cols->RecordCount(), 3);
    cols->MoveLast();
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("DATA_TYPE")).Value().toInt(), adNumeric);
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("NUMERIC_PRECISION")).Value().toInt(), 9);
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("NUMERIC_SCALE")).Value().toInt(), 2);
    EXPECT_EQ(cols->Fields().Item(QStringLiteral("ORDINAL_POSITION")).Value().toInt(), 3);

    auto ix
        = m_conn->OpenSchema(adSchemaIndexes, { QVariant(), library, QVariant(), QVariant(), QStringLiteral("CHILD") });
    ASSERT_EQ(ix->RecordCount(), 1);
    EXPECT_EQ(ix->Fields().Item(QStringLiteral("INDEX_NAME")).Value().toString(), QStringLiteral("CHILD_IX"));
    EXPECT_EQ(ix->Fields().Item(QStringLiteral("UNIQUE")).Value().toBool(), true);
    EXPECT_EQ(ix->Fields().Item(QStringLiteral("TABLE_SCHEMA")).Value().toString(), library);

    auto pk = m_conn->OpenSchema(adSchemaPrimaryKeys, { QVariant(), library, QStringLiteral("PARENT") });
    ASSERT_EQ(pk->RecordCount(), 1);
    EXPECT_EQ(pk->Fields().Item(QStringLiteral("PK_NAME")).Value().toString(), QStringLiteral("PARENT_PKEY"));

    auto fk = m_conn->OpenSchema(
        adSchemaForeignKeys, { QVariant(), library, QStringLiteral("PARENT"), QVariant(), QVariant(), QVariant() });
    ASSERT_EQ(fk->RecordCount(), 1);
    EXPECT_EQ(fk->Fields().Item(QStringLiteral("FK_NAME")).Value().toString(), QStringLiteral("CHILD_FK"));
    EXPECT_EQ(fk->Fields().Item(QStringLiteral("FK_TABLE_NAME")).Value().toString(), QStringLiteral("CHILD"));
    EXPECT_EQ(fk->Fields().Item(QStringLiteral("DELETE_RULE")).Value().toString(), QStringLiteral("CASCADE"));
    EXPECT_EQ(fk->Fields().Item(QStringLiteral("ORDINAL")).Value().toInt(), 1);

    m_conn->Execute(QStringLiteral("create procedure p_x(in a integer) language sql as $$ select 1 $$"));
    auto procs = m_conn->OpenSchema(adSchemaProcedures, { QVariant(), library, QVariant(), QVariant() });
    ASSERT_EQ(procs->RecordCount(), 1);
    EXPECT_EQ(procs->Fields().Item(QStringLiteral("PROCEDURE_NAME")).Value().toString(), QStringLiteral("P_X"));
}

TEST_F(AdoHostTest, LiveCursorSurvivesOtherStatementsOnTheConnection)
{
    m_conn->Execute(QStringLiteral("create table seq as select n from generate_series(1, 3000) n"));
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QStringLiteral("select n from seq order by n"), m_conn);
    for (int i = 0; i < 300; ++i)
        rs->MoveNext();
    m_conn->Execute(QStringLiteral("create table other (x integer)"));
    m_conn->Execute(QStringLiteral("insert into other values (1)"));
    long n = 300;
    for (; !rs->Eof(); rs->MoveNext())
        EXPECT_EQ(rs->Fields().Item(0).Value().toLongLong(), ++n);
    EXPECT_EQ(n, 3000);
}

TEST_F(AdoHostTest, FirstRowsOfLongValuesArriveBeforeTheServerHasMadeTheRest)
{
    // The third row fails on the server: a result whose execute brought the
    // driver's whole block (1,000 rows) fails at Open; one that shows its
    // first rows at once reads them before the server has reached the third.
    for (const long cache : { 1L, 250L }) {
        auto rs = AdoRecordset::create();
        rs->setCacheSize(cache);
        rs->Open(QStringLiteral("select n, repeat('x', 1000000) as t, 1 / (3 - n) as d from generate_series(1, 5) n"),
            m_conn);
        ASSERT_FALSE(rs->Eof()) << cache;
        EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 1) << cache;
        EXPECT_EQ(rs->Fields().Item(1).Value().toString(), QString(1000000, QLatin1Char('x'))) << cache;
        EXPECT_NE(errorNumberOf([&] {
            while (!rs->Eof())
                rs->MoveNext();
        }),
            0)
            << cache;
    }
    // Later statements and their blocks read with the connection's own size:
    // 2,000 rows in blocks of its Fetch, every row once.
    auto rs = AdoRecordset::create();
    rs->setCacheSize(250);
    rs->Open(QStringLiteral("select n from generate_series(1, 2000) n"), m_conn);
    long n = 0;
    for (; !rs->Eof(); rs->MoveNext())
        EXPECT_EQ(rs->Fields().Item(0).Value().toLongLong(), ++n);
    EXPECT_EQ(n, 2000);
    SQLINTEGER fetch = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetConnectAttr(static_cast<SQLHDBC>(m_conn->handle()), 65541, &fetch, 0, nullptr)));
    EXPECT_EQ(fetch, 1000) << "the data source's Fetch, back after every execute";
}

TEST_F(AdoHostTest, ValuesOfEveryLengthReadWholeWhereTheDriverDescribesAColumnShort)
{
    // The server keeps varchar(n) to its size; a varchar of no size the driver
    // describes with a size of its own, which longer values pass.
    m_conn->Execute(QStringLiteral("create table cut (k integer, v varchar(5), u varchar, c char(3))"));
    m_conn->Execute(QStringLiteral(
        "insert into cut select k, case when k % 11 = 0 then null else left(md5(k::text), k % 6) end, "
        "case when k % 11 = 0 then null else repeat(chr(97 + k % 26), (array[10, 300, 2, 1021, 0, 3000, 1])[k % 7 + 1]"
        " + case when k % 1000 = 1 then 70000 else 0 end) end, "
        "case when k % 11 = 0 then null else left(md5(k::text), k % 4) end from generate_series(1, 9000) k"));
    const auto lengthOf = [](int k) {
        static constexpr int lengths[] = { 10, 300, 2, 1021, 0, 3000, 1 };
        return lengths[k % 7] + (k % 1000 == 1 ? 70000 : 0);
    };
    for (bool ahead : { false, true }) {
        SCOPED_TRACE(ahead);
        auto rs = AdoRecordset::create();
        rs->setCacheSize(7);
        rs->Open(QStringLiteral("select k, v, u, c from cut order by k"), m_conn);
        rs->setReadAhead(ahead);
        int k = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            ++k;
            ASSERT_EQ(rs->Fields().Item(0).Value().toInt(), k);
            const AdoFields &f = rs->Fields();
            if (k % 11 == 0) {
                EXPECT_TRUE(omb::isDbNull(f.Item(1).Value()));
                EXPECT_TRUE(omb::isDbNull(f.Item(2).Value()));
                continue;
            }
            const QString md5
                = QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(k), QCryptographicHash::Md5).toHex());
            ASSERT_EQ(f.Item(1).Value().toString(), md5.left(k % 6)) << k;
            ASSERT_EQ(f.Item(2).Value().toString(), QString(lengthOf(k), QChar(u'a' + k % 26))) << k;
            QString text;
            ASSERT_TRUE(rs->fieldText(2, text)) << k;
            ASSERT_EQ(text.size(), lengthOf(k)) << k;
            ASSERT_EQ(f.Item(3).Value().toString().trimmed(), md5.left(k % 4)) << k;
        }
        EXPECT_EQ(k, 9000);
        rs->Close();
    }
}

// Every kind of value PostgreSQL gives a column, saved: each value fits every
// attribute of its column's declaration. A NUMERIC without declared digits,
// which the driver describes as NUMERIC(28,6), is declared with the scale and
// precision its values need; one of more digits than a number keeps is a
// string column.
TEST_F(AdoHostTest, EveryValueFromPostgresqlFitsItsColumnsDeclaration)
{
    const QList<SavedValueKind> kinds {
        { "NUMERIC 7 decimals", "NUMERIC", "1.1234567", "number" },
        { "NUMERIC 9 decimals", "NUMERIC", "-0.123456789", "number" },
        { "NUMERIC 2^53+1 with decimals", "NUMERIC", "9007199254740993.1234567", "number" },
        { "NUMERIC 30 digits", "NUMERIC", "123456789012345678901234567890", "number" },
        { "NUMERIC 31 places", "NUMERIC", "-1234567890123456789012345678.9", "number" },
        { "NUMERIC 40 digits", "NUMERIC", "1234567890123456789012345678901234567890", "string" },
        { "NUMERIC(10,2)", "NUMERIC(10,2)", "12345678.50", "number" },
        { "SMALLINT min", "SMALLINT", "-32768", "i2" },
        { "INTEGER max", "INTEGER", "2147483647", "int" },
        { "BIGINT min", "BIGINT", "-9223372036854775808", "i8" },
        { "REAL", "REAL", "3.4e38", "" },
        { "DOUBLE PRECISION Infinity", "DOUBLE PRECISION", "'Infinity'", "float" },
        { "DOUBLE PRECISION 1e16", "DOUBLE PRECISION", "1e16", "" },
        { "BOOLEAN", "BOOLEAN", "true", "" },
        { "DATE", "DATE", "DATE '2024-02-29'", "date" },
        { "TIME(6)", "TIME(6)", "TIME '12:34:56.123456'", "time" },
        { "TIMESTAMP(0)", "TIMESTAMP(0)", "TIMESTAMP '2024-02-29 23:59:59'", "dateTime" },
        { "TIMESTAMP(3)", "TIMESTAMP(3)", "TIMESTAMP '2024-02-29 23:59:59.123'", "dateTime" },
        { "TIMESTAMP(6)", "TIMESTAMP(6)", "TIMESTAMP '1999-12-31 00:00:00.000001'", "dateTime" },
        { "CHAR(5) padded", "CHAR(5)", "'ab'", "string" },
        { "VARCHAR(3)", "VARCHAR(3)", "'abc'", "string" },
        { "TEXT", "TEXT", "repeat('x', 5000)", "string" },
        { "BYTEA", "BYTEA", "'\\x00ff41'::bytea", "" },
        { "UUID", "UUID", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "" },
    };
    QTemporaryDir dir;
    savedDeclarations::expectEveryValueFitsItsDeclaration(
        m_conn, kinds, dir.path(),
        [](const QString &table, const QString &type) {
            return QStringLiteral("create table %1 (v %2)").arg(table, type);
        },
        "V"); // the host's name of the column v
}
