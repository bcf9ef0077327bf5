// The ODBC classes against PostgreSQL through psqlODBC, on the host stand-in.
#include "DriverDateCases.h"
#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "ScratchLibrary.h"

#include <ombODBC400/OdbcTimestamp.h>
#include <ombODBC400/VariantMatrix.h>
#include <ombODBC400/VbErrorValue.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>
#include <ombODBC400/odbcstmt.h>

#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QDateTime>

#include <functional>

#include <sqlext.h>

using odbcmodules::errorNumber;

// A fixture for tests against the host: each test gets its own schema named after the process id.
// A helper connection (m_exec) sets up tables and checks the results from outside the classes
// under test, and an odbcenv/odbccon pair is what the tests drive.
class odbcstmtHostTest : public HostOdbcTest
{
protected:
    // Set-up order matters: the schema exists before the classes under test connect, and the
    // environment is initialised before Connect is given it.
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        // When the base set-up skipped or failed, nothing below is made, so TearDown must cope
        // with null members.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The process id keeps parallel test runs apart: pid 4242 gives schema "odbct_4242".
        m_schema = QStringLiteral("odbct_%1").arg(QCoreApplication::applicationPid());
        m_exec = std::make_unique<OdbcExec>(connectionString());
        ASSERT_TRUE(m_exec->connected()) << m_exec->lastError().toStdString();
        ASSERT_TRUE(scratchlibrary::make(*m_exec, m_schema)) << m_exec->lastError().toStdString();
        m_env = odbcenv::create();
        ASSERT_TRUE(m_env->Sql_Init());
        m_con = odbccon::create();
        // VBerr is streamed so a failed connect shows its error number.
        ASSERT_TRUE(m_con->Connect(m_env, dsn(), user(), password())) << m_con->VBerr();
    }
    void TearDown() override
    {
        // Each step is guarded because SetUp may have returned before making the environment or
        // helper connection.
        if (m_env)
            m_env->Sql_End();
        if (m_exec)
            scratchlibrary::drop(*m_exec, m_schema);
        // Every call that raised the hourglass depth, failing ones included, must have lowered it
        // again by the end of the test.
        EXPECT_EQ(odbcmodules::hourglassDepth(), 0);
    }
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    std::shared_ptr<odbcstmt> made()
    {
        auto s = odbcstmt::create();
        EXPECT_TRUE(s->Make(m_con));
        return s;
    }
    // A fatal failure here returns only from this helper; the calling test goes on with its next
    // line.
    void exec(const QString &sql) { ASSERT_TRUE(m_exec->exec(sql)) << m_exec->lastError().toStdString(); }
    // Qualifies a table with the scratch schema: "b" becomes "odbct_4242.b".
    QString t(const QString &name) const { return m_schema + QLatin1Char('.') + name; }

    // Scratch schema that TearDown drops, taking every table a test made in it.
    QString m_schema;
    std::unique_ptr<OdbcExec> m_exec;
    // Shared with connections that tests open themselves, so Sql_End in TearDown covers them too.
    std::shared_ptr<odbcenv> m_env;
    std::shared_ptr<odbccon> m_con;
};

TEST_F(odbcstmtHostTest, WrongPasswordIsAFalseWithTheServersReason)
{
    auto bad = odbccon::create();
    EXPECT_FALSE(bad->Connect(m_env, dsn(), user(), QStringLiteral("not-the-password")));
    // A refused login gives false from Connect and this error number from VBerr.
    EXPECT_EQ(bad->VBerr(), errorNumber(11007));
    // Free still succeeds on a connection that never opened.
    EXPECT_TRUE(bad->Free());
    QString shown;
    // The hook captures the text Errd would show, so the test can read it.
    odbcmodules::setMessageHook([&](const QString &text) { shown = text; });
    bad->Errd();
    // Reset before `shown` goes out of scope, because the hook holds a reference to it.
    odbcmodules::setMessageHook(nullptr);
    // The message carries the server's reason, which names the password, but never the password
    // given.
    EXPECT_TRUE(shown.contains(QStringLiteral("password"), Qt::CaseInsensitive)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("not-the-password")));
}

TEST_F(odbcstmtHostTest, LeadingBlanksAndMicrosecondsSurvive)
{
    exec(QStringLiteral("create table %1 (c char(8), v varchar(8), ts timestamp(6))").arg(t("b")));
    // The char(8) column is blank-padded by the server, while the varchar keeps exactly its two
    // trailing blanks.
    exec(QStringLiteral("insert into %1 values ('  ab', '   x  ', '2024-02-29 13:14:15.123456')").arg(t("b")));
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select c, v, ts from %1").arg(t("b")), 5));
    ASSERT_TRUE(s->Execute());
    QVariant n;
    ASSERT_TRUE(s->ExtFetchNext(n));
    // Leading blanks survive; only the trailing padding of char(8) is gone.
    EXPECT_EQ(s->Getc(1).toString(), QStringLiteral("  ab"));
    // The varchar's own trailing blanks are trimmed as well, while its three leading blanks stay.
    EXPECT_EQ(s->Getc(2).toString(), QStringLiteral("   x"));
    // As text, all six fraction digits are kept.
    EXPECT_EQ(s->Getc(3).toString(), QStringLiteral("2024-02-29 13:14:15.123456"));
    // As a QDateTime, the value is cut to milliseconds: 123456 µs becomes 123 ms.
    EXPECT_EQ(s->Getc(3).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 123)));
}

TEST_F(odbcstmtHostTest, ExactNumbersWideIntegersAndFractionsSurvive)
{
    exec(QStringLiteral("create table %1 (n numeric(30,10), small numeric(12,2), b bigint, ts timestamp(3), "
                        "c char(6), v varchar(8), d date, tm time)")
             .arg(t("v")));
    auto ins = made();
    ASSERT_TRUE(ins->Prep(QStringLiteral("insert into %1 values (?, ?, ?, ?, ?, ?, ?, ?)").arg(t("v"))));
    // Parameter types come from the driver's description of the prepared insert.
    EXPECT_EQ(ins->pType(1), SQL_NUMERIC);
    EXPECT_EQ(ins->pType(3), SQL_BIGINT);
    const QDateTime ts(QDate(2024, 2, 29), QTime(13, 14, 15, 123));
    // The numeric(30,10) value goes in as a string, since a double cannot hold 30 digits.
    // 9007199254740993 is 2^53+1, which a double cannot hold either. 1234567890.25 is exact in
    // binary, and the last value is a null for the time column.
    ASSERT_TRUE(ins->Bind({ QStringLiteral("12345678901234567890.0123456789"), 1234567890.25,
        qint64(9007199254740993LL), ts, QStringLiteral("ab"), QStringLiteral("Grüße €"),
        QDateTime(QDate(1999, 12, 31), QTime(0, 0)), omb::dbNull() }))
        << ins->ErrorDescription().toStdString();
    ASSERT_TRUE(ins->Execute()) << ins->ErrorDescription().toStdString();

    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("select n, small, b, ts, c, v, d, tm from %1").arg(t("v")), 5));
    EXPECT_EQ(s->ColType(1), SQL_NUMERIC);
    EXPECT_EQ(s->ColPrecision(1), 30);
    EXPECT_EQ(s->ColScale(1).toInt(), 10);
    // This is the same type number the recordset field reports below.
    EXPECT_EQ(s->ColTypeAdo(1), 131);
    ASSERT_TRUE(s->Execute());
    QVariant n;
    ASSERT_TRUE(s->ExtFetchNext(n));
    // ExtFetchNext puts the number of rows fetched in n: here the one inserted row.
    EXPECT_EQ(n.toInt(), 1);
    EXPECT_EQ(s->Getc(1).toString(), QStringLiteral("12345678901234567890.0123456789"));
    EXPECT_EQ(s->Getc(2).toString(), QStringLiteral("1234567890.25"));
    // The bigint comes back whole, not rounded through a double to 9007199254740992.
    EXPECT_EQ(s->Getc(3).toLongLong(), 9007199254740993LL);
    EXPECT_EQ(s->Getc(4).toDateTime(), ts);
    EXPECT_EQ(s->Getc(5).toString(), QStringLiteral("ab")); // the driver pads, the reader trims the padding
    EXPECT_EQ(s->Getc(6).toString(), QStringLiteral("Grüße €"));
    // A date column reads as a QDate, not a QDateTime at midnight.
    EXPECT_EQ(s->Getc(7), QVariant(QDate(1999, 12, 31)));
    // The null time column reads as DbNull.
    EXPECT_TRUE(omb::isDbNull(s->Getc(8)));

    const auto rs = s->GetRecordSet();
    ASSERT_NE(rs, nullptr);
    // Fields().Item counts from zero here, unlike Getc, so Item(1) is the numeric(12,2) column
    // "small".
    EXPECT_EQ(rs->Fields().Item(1).Type(), 131);
    EXPECT_EQ(rs->Fields().Item(1).Precision(), 12);
    EXPECT_EQ(rs->Fields().Item(1).NumericScale(), 2);
}

TEST_F(odbcstmtHostTest, ProcedureParametersComeBackAfterPlainCall)
{
    exec(QStringLiteral("create procedure %1(a integer, inout b integer, inout c varchar(10)) language plpgsql "
                        "as $$ begin b := a + b; c := 'c' || a; end $$")
             .arg(t("p_inout")));
    auto s = made();
    ASSERT_TRUE(s->ProcPrep(QStringLiteral("call %1(?, ?, ?)").arg(t("p_inout")), 10))
        << s->ErrorDescription().toStdString();
    // All three markers are described, the inout ones included.
    ASSERT_EQ(s->Nparms(), 3);
    // BindProcParm takes the value, then the 1-based parameter position.
    ASSERT_TRUE(s->BindProcParm(5, 1));
    ASSERT_TRUE(s->BindProcParm(7, 2));
    ASSERT_TRUE(s->BindProcParm(QStringLiteral("x"), 3));
    ASSERT_TRUE(s->Execute()) << s->ErrorDescription().toStdString();
    // The procedure returns b = a + b = 5 + 7 = 12 and c = 'c' || 5 = "c5".
    EXPECT_EQ(s->GetParm(2).toInt(), 12);
    EXPECT_EQ(s->GetParm(3).toString(), QStringLiteral("c5"));
    // The call's result set describes and binds like a query.
    ASSERT_TRUE(s->ProcSRS());
    // The call's single row holds the two inout values, b and c.
    EXPECT_EQ(s->Ncols(), 2);
    ASSERT_TRUE(s->Fetch());
    EXPECT_EQ(s->Getc(1).toInt(), 12);

    // Re-executed with new values, without binding again.
    ASSERT_TRUE(s->BindProcParm(40, 1));
    ASSERT_TRUE(s->BindProcParm(2, 2));
    ASSERT_TRUE(s->Execute());
    // 40 + 2 = 42 shows the new bindings were used.
    EXPECT_EQ(s->GetParm(2).toInt(), 42);

    // The procedure listed by its name on the host.
    const VariantMatrix procs
        = VariantMatrix::from(s->ProcedureList(QString(), m_schema.toUpper(), QStringLiteral("P_INOUT")));
    // ubound(1) of 5 means six catalog columns, counted from 0.
    ASSERT_EQ(procs.ubound(1), 5);
    EXPECT_EQ(procs.at(3, 0).toString(), QStringLiteral("P_INOUT"));
    // The value in column 5 stays a 16-bit integer rather than widened.
    EXPECT_EQ(procs.at(5, 0).metaType(), QMetaType::fromType<std::int16_t>());
}

namespace {

// A value one of the readers gave for a date or timestamp, as
// DriverDateCase::expected writes it.
QString dateOutcome(const QVariant &v, bool nanoseconds)
{
    // Milliseconds are the common precision of every reader's output.
    const QString ms = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    // This error code is the refusal that DriverDateCase::expected writes as "refused".
    if (VbErrorValue::codeOf(v) == 2)
        return QStringLiteral("refused");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // A QDateTime has no finer part, so its nanoseconds are derived from milliseconds: 123 ms
        // gives "/123000000".
        return nanoseconds ? dt.toString(ms) + QStringLiteral("/%1").arg(quint32(dt.time().msec()) * 1000000u)
                           : dt.toString(ms);
    }
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        const auto *t = static_cast<const AdoTimestamp *>(v.constData());
        // AdoTimestamp carries its own nanoseconds, so microseconds kept by the reader show here.
        return nanoseconds ? t->toDateTime().toString(ms) + QStringLiteral("/%1").arg(t->nanoseconds)
                           : t->toDateTime().toString(ms);
    }
    // An OdbcTimestamp is only formatted when nanoseconds are asked for; otherwise it falls
    // through to "unexpected".
    if (OdbcTimestamp::is(v) && nanoseconds) {
        const auto *t = static_cast<const OdbcTimestamp *>(v.constData());
        return t->dateTime.toString(ms) + QStringLiteral("/%1").arg(t->fraction);
    }
    // Any other type is written with its type name, so a mismatch is readable in the failure.
    return QStringLiteral("unexpected %1 %2").arg(QLatin1String(v.typeName()), v.toString());
}

} // namespace

// A value the driver cannot read as the server sent it is refused by every
// reader of dates, never shown as another day: a result's columns, a
// procedure's parameters through the ODBC classes, and an ADO command's.
TEST_F(odbcstmtHostTest, DatesTheDriverCannotParseAreRefusedNotMadeUp)
{
    const auto &cases = driverDateCases;
    exec(QStringLiteral("create table %1 (k integer, d date, ts timestamp)").arg(t("farday")));
    // Case k is stored with key k: a date case in d and a timestamp case in ts, with the other
    // column left null.
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const QString value = QStringLiteral("'%1'").arg(QLatin1String(cases[k].server));
        const bool date = cases[k].isDate();
        exec(QStringLiteral("insert into %1 values (%2, %3, %4)")
                 .arg(t("farday"))
                 .arg(k)
                 .arg(date ? value : QStringLiteral("null"), date ? QStringLiteral("null") : value));
    }
    // The procedure copies row n into its inout parameters, so a parameter read sees the same
    // server value as a column read.
    exec(QStringLiteral("create procedure %1(n integer, inout d date, inout ts timestamp) language plpgsql as $$ "
                        "begin select f.d, f.ts into d, ts from %2 f where f.k = n; end $$")
             .arg(t("p_far"), t("farday")));
    const QString generic = genericHostConnectionString(user(), password());
    auto con = odbccon::create();
    // The ODBC classes and ADO both use the same generic connection string, so the three readers
    // see the same driver behaviour.
    ASSERT_TRUE(con->DriverConnect(m_env, nullptr, generic)) << con->VBerr();
    auto ado = AdoConnection::create();
    ado->setProvider(QStringLiteral("MSDASQL"));
    ado->Open(generic);
    const QString call = QStringLiteral("call %1(?, ?, ?)").arg(t("p_far"));

    // The outcome of every case, one reader at a time.
    const struct
    {
        // Name shown by SCOPED_TRACE when a case fails.
        const char *reader;
        // Whether the outcome strings include the nanosecond suffix.
        bool nanoseconds;
        // Returns one outcome per case, in case order.
        std::function<QStringList()> read;
    } readers[] = {
        { "a result's columns", true,
            [&] {
                QStringList out;
                auto s = odbcstmt::create();
                EXPECT_TRUE(s->Make(con));
                // Ordering by k makes row i of the result case i, with rows fetched three at a
                // time.
                EXPECT_TRUE(s->Prep(QStringLiteral("select d, ts from %1 order by k").arg(t("farday")), 3));
                EXPECT_TRUE(s->Execute()) << s->ErrorDescription().toStdString();
                QVariant n;
                // Each block holds n rows, and out.size() is the index of the case being read,
                // since each row adds exactly one entry. That picks column 1 for dates and column
                // 2 for timestamps, with Getc(column, r) reading row r of the block.
                while (s->ExtFetchNext(n)) {
                    for (int r = 0; r < n.toInt(); ++r)
                        out << dateOutcome(s->Getc(cases[out.size()].isDate() ? 1 : 2, r), true);
                }
                return out;
            } },
        { "a procedure's parameters", true,
            [&] {
                QStringList out;
                auto s = odbcstmt::create();
                EXPECT_TRUE(s->Make(con));
                EXPECT_TRUE(s->ProcPrep(call, 10)) << s->ErrorDescription().toStdString();
                for (int k = 0; k < int(std::size(cases)); ++k) {
                    // Only the key is given; the inout parameters go in as nulls and come back
                    // filled.
                    EXPECT_TRUE(s->BindProcParmA({ k, omb::dbNull(), omb::dbNull() }));
                    EXPECT_TRUE(s->Execute()) << s->ErrorDescription().toStdString();
                    out << dateOutcome(s->GetParm(cases[k].isDate() ? 2 : 3), true);
                }
                return out;
            } },
        // A timestamp keeps its microseconds (AdoTimestamp), as a column's does.
        { "an ADO command's parameters", true,
            [&] {
                QStringList out;
                auto cmd = AdoCommand::create();
                cmd->setActiveConnection(ado);
                cmd->setCommandText(call);
                // Refresh asks the provider to describe the call's three parameters.
                cmd->Parameters().Refresh();
                EXPECT_EQ(cmd->Parameters().Count(), 3);
                for (int k = 0; k < int(std::size(cases)); ++k) {
                    cmd->Parameters().Item(0).setValue(k);
                    cmd->Parameters().Item(1).setValue(omb::dbNull());
                    cmd->Parameters().Item(2).setValue(omb::dbNull());
                    // Execute reports refusal by throwing, so the error number is kept and the
                    // parameter is read anyway.
                    long error = 0;
                    try {
                        cmd->Execute(nullptr);
                    } catch (const OmbError &e) {
                        error = e.number();
                    }
                    const QVariant v = cmd->Parameters().Item(cases[k].isDate() ? 1 : 2).Value();
                    // The provider's error together with no value at all counts as a refusal; any
                    // other error is written with its number so it shows in the comparison.
                    if (error == AdoErrorCode::DB_E_ERRORSOCCURRED && !v.isValid())
                        out << QStringLiteral("refused");
                    else
                        out << (error ? QStringLiteral("error %1").arg(error) : dateOutcome(v, true));
                }
                return out;
            } },
    };
    for (const auto &r : readers) {
        SCOPED_TRACE(r.reader);
        const QStringList got = r.read();
        // ASSERT stops before got is indexed past its end.
        ASSERT_EQ(got.size(), qsizetype(std::size(cases)));
        for (int k = 0; k < int(std::size(cases)); ++k)
            EXPECT_EQ(got[k], cases[k].expected(r.nanoseconds)) << cases[k].type << " " << cases[k].server;
    }
}

// Rows added through the result buffer, where psqlODBC's dates are its text:
// each date and timestamp arrives as the day and time given.
TEST_F(odbcstmtHostTest, BulkAddWritesDatesWhereTheDriverReadsThemAsText)
{
    exec(QStringLiteral("create table %1 (k varchar(4), d date, ts timestamp(3))").arg(t("bulkday")));
    auto con = odbccon::create();
    // Updatable cursors are needed for BulkOperationsAdd to write through the result buffer.
    ASSERT_TRUE(con->DriverConnect(
        m_env, nullptr, genericHostConnectionString(user(), password()) + QStringLiteral("UpdatableCursors=1;")))
        << con->VBerr();
    auto s = odbcstmt::create();
    ASSERT_TRUE(s->Make(con));
    // A static cursor is required; the concurrency option below is set without checking its
    // result.
    ASSERT_TRUE(s->SetOption(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    s->SetOption(SQL_ATTR_CONCURRENCY, SQL_CONCUR_ROWVER);
    ASSERT_TRUE(s->Prep(QStringLiteral("select k, d, ts from %1").arg(t("bulkday")), 3));
    ASSERT_TRUE(s->Execute()) << s->ErrorDescription().toStdString();
    const QDateTime given[]
        = { QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 125)), QDateTime(QDate(999, 1, 2), QTime(3, 4, 5)) };
    // Sizes the row buffer for the two rows bound below.
    s->BulkOperationsPrep(2);
    for (int r = 0; r < 2; ++r) {
        // BulkBindParm takes the value, the 1-based column, then the 0-based buffer row.
        EXPECT_TRUE(s->BulkBindParm(QStringLiteral("r%1").arg(r), 1, r));
        EXPECT_TRUE(s->BulkBindParm(given[r].date(), 2, r));
        EXPECT_TRUE(s->BulkBindParm(given[r], 3, r));
    }
    // Text that is not a day is refused for the date column, and the binds already made are
    // unaffected.
    EXPECT_FALSE(s->BulkBindParm(QStringLiteral("no day"), 2, 0));
    s->BulkOperationsAdd(2);
    // BulkOperationsAdd returns nothing, so its result is read through OK.
    ASSERT_TRUE(s->OK()) << s->ErrorDescription().toStdString();
    for (int r = 0; r < 2; ++r) {
        // Compared as server-formatted text, so both the 125 ms and year 999 (printed "0999" on
        // both sides) are checked exactly.
        EXPECT_EQ(m_exec
                      ->scalar(QStringLiteral("select to_char(d, 'YYYY-MM-DD') || ' ' || "
                                              "to_char(ts, 'YYYY-MM-DD HH24:MI:SS.MS') from %1 where k = 'r%2'")
                                   .arg(t("bulkday"))
                                   .arg(r))
                      .toString(),
            given[r].date().toString(QStringLiteral("yyyy-MM-dd "))
                + given[r].toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
}

TEST_F(odbcstmtHostTest, ParameterArrayInsertsEveryRow)
{
    exec(QStringLiteral("create table %1 (i integer, s varchar(10), n numeric(9,2))").arg(t("a")));
    auto s = made();
    // MrPrep readies a parameter-array insert; the rows are bound and sent in one MrExecute.
    ASSERT_TRUE(s->MrPrep(QStringLiteral("insert into %1 values (?, ?, ?)").arg(t("a")), 25))
        << s->ErrorDescription().toStdString();
    for (int r = 0; r < 5; ++r) {
        // MrBindParm takes the value, the 1-based column, then the 0-based row.
        ASSERT_TRUE(s->MrBindParm(r, 1, r));
        ASSERT_TRUE(s->MrBindParm(QStringLiteral("v%1").arg(r), 2, r));
        ASSERT_TRUE(s->MrBindParm(r + 0.25, 3, r));
    }
    // Overrides row 4's string with a null after the loop.
    ASSERT_TRUE(s->MrBindParm(omb::dbNull(), 2, 4));
    // Sends the five bound rows as five parameter sets.
    ASSERT_TRUE(s->MrExecute(5)) << s->ErrorDescription().toStdString();
    // One status per parameter set: five.
    EXPECT_EQ(s->ParmStatusPointer(), 5u);
    // The driver may report row counts per set; the table is what counts.
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select count(*) from %1").arg(t("a"))).toInt(), 5);
    // count(s) skips row 4's null, giving 4.
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select count(s) from %1").arg(t("a"))).toInt(), 4);
    // 0.25 + 1.25 + 2.25 + 3.25 + 4.25 = 11.25.
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select sum(n) from %1").arg(t("a"))).toString(), QStringLiteral("11.25"));
}

TEST_F(odbcstmtHostTest, ValueMatrixKeepsExactDecimalsAndWideIntegers)
{
    exec(QStringLiteral("create table %1 (n numeric(30,10), b bigint)").arg(t("m")));
    auto s = made();
    ASSERT_TRUE(s->MrPrep(QStringLiteral("insert into %1 values (?, ?)").arg(t("m")), 2))
        << s->ErrorDescription().toStdString();
    // The first index (1..2) is the column and the second (1..2) the row, as the set calls below
    // show.
    VariantMatrix m(1, 2, 1, 2);
    m.set(1, 1, QStringLiteral("12345678901234567890.0123456789"));
    m.set(2, 1, qint64(9007199254740993LL));
    m.set(1, 2, -0.5);
    m.set(2, 2, omb::dbNull());
    ASSERT_TRUE(s->BindVM(m)) << s->VBerr();
    ASSERT_TRUE(s->Execute()) << s->ErrorDescription().toStdString();
    // Sorting by n descending puts the wide value first.
    const auto rows = m_exec->query(QStringLiteral("select n, b from %1 order by n desc").arg(t("m")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("12345678901234567890.0123456789"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("9007199254740993"));
    // -0.5 is stored at the column's scale of 10.
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("-0.5000000000"));
    // The null bigint comes back from the helper as an invalid QVariant.
    EXPECT_FALSE(rows[1][1].isValid());

    VariantMatrix tooLong(1, 2, 1, 1);
    tooLong.set(1, 1, QString(70, QLatin1Char('1')));
    tooLong.set(2, 1, 1);
    // A 70-digit number cannot fit numeric(30,10) and is refused at bind, before any execute.
    EXPECT_FALSE(s->BindVM(tooLong));
    EXPECT_EQ(s->VBerr(), errorNumber(11304));
    VariantMatrix noNumber(1, 2, 1, 1);
    noNumber.set(1, 1, QStringLiteral("many"));
    noNumber.set(2, 1, 1);
    // Text that is no number is refused with a different code from an oversized one.
    EXPECT_FALSE(s->BindVM(noNumber));
    EXPECT_EQ(s->VBerr(), 13);
}

TEST_F(odbcstmtHostTest, CatalogCallsFindUpperCaseNamesOfLowerCaseObjects)
{
    exec(QStringLiteral("create table %1 (id integer primary key, name varchar(20))").arg(t("cust")));
    auto s = made();
    // Upper-case schema and table names still find the lower-case objects PostgreSQL created.
    const QVariant cols = s->ColumnList(omb::dbNull(), m_schema.toUpper(), QStringLiteral("CUST"), omb::dbNull());
    ASSERT_TRUE(VariantMatrix::is(cols)) << VbErrorValue::codeOf(cols);
    const VariantMatrix c = VariantMatrix::from(cols);
    // Thirteen catalog columns (0..12) and two rows (0..1): one each for id and name.
    EXPECT_EQ(c.ubound(1), 12);
    EXPECT_EQ(c.ubound(2), 1);
    EXPECT_EQ(c.at(4, 1).toString(), QStringLiteral("NAME"));
    // Column 7 holds the varchar's length of 20.
    EXPECT_EQ(c.at(7, 1).toInt(), 20);
    const VariantMatrix pk
        = VariantMatrix::from(s->PrimaryKeyList(QString(), m_schema.toUpper(), QStringLiteral("CUST")));
    // PostgreSQL's default key name cust_pkey, reported upper-case.
    EXPECT_EQ(pk.at(6, 0).toString(), QStringLiteral("CUST_PKEY"));
}

// A catalog call that names no library reads the current one, which the
// driver asks the server for: the host's name of it, as every name there.
TEST_F(odbcstmtHostTest, CatalogCallsWithoutALibraryReadTheCurrentOne)
{
    // The table is unqualified, so it lands in the current schema, outside the scratch schema. pid
    // % 100000 keeps the name short.
    const QString table = QStringLiteral("CURT%1").arg(QCoreApplication::applicationPid() % 100000);
    exec(QStringLiteral("create table %1 (id integer primary key)").arg(table));
    // Drops the table even when an ASSERT ends the test early, since TearDown only drops the
    // scratch schema.
    struct DropTable
    {
        OdbcExec &exec;
        QString table;
        ~DropTable() { exec.exec(QStringLiteral("drop table if exists %1").arg(table)); }
    } drop { *m_exec, table };
    auto s = made();
    // No catalog or schema is given, so the current one is read.
    const QVariant cols = s->ColumnList(omb::dbNull(), omb::dbNull(), table, omb::dbNull());
    ASSERT_TRUE(VariantMatrix::is(cols)) << VbErrorValue::codeOf(cols);
    const VariantMatrix c = VariantMatrix::from(cols);
    EXPECT_EQ(c.ubound(2), 0);
    // The current schema is reported as the user's name, upper-case.
    EXPECT_EQ(c.at(2, 0).toString(), user().toUpper());
    EXPECT_EQ(c.at(4, 0).toString(), QStringLiteral("ID"));
    const VariantMatrix pk = VariantMatrix::from(s->PrimaryKeyList(QString(), QString(), table));
    EXPECT_EQ(pk.at(6, 0).toString(), table + QLatin1String("_PKEY"));
}

TEST_F(odbcstmtHostTest, TransactionsAndIsolation)
{
    exec(QStringLiteral("create table %1 (i integer)").arg(t("tx")));
    // Autocommit off, so the rollback below has a transaction to undo.
    ASSERT_TRUE(m_con->SetACOff());
    ASSERT_TRUE(m_con->SIL(1));
    auto s = made();
    ASSERT_TRUE(s->Prep(QStringLiteral("show transaction_isolation")));
    ASSERT_TRUE(s->Execute());
    ASSERT_TRUE(s->Fetch());
    // The level set through SIL(1) is the one the server reports.
    EXPECT_EQ(s->Getc(1).toString(), QStringLiteral("serializable"));
    ASSERT_TRUE(s->CEX(QStringLiteral("insert into %1 values (1)").arg(t("tx"))));
    ASSERT_TRUE(m_con->Rollback());
    EXPECT_EQ(s->CEX_RCC(QStringLiteral("insert into %1 values (2), (3)").arg(t("tx"))), 2);
    // A sum of 5 means rows 2 and 3 are there and the rolled-back 1 is not, as seen from the
    // helper connection.
    EXPECT_EQ(m_exec->scalar(QStringLiteral("select sum(i) from %1").arg(t("tx"))).toInt(), 5);
    EXPECT_TRUE(m_con->ParmArrayRowCounts());
    EXPECT_EQ(m_con->GetFunction(SQL_API_SQLBULKOPERATIONS), 1);
}

TEST_F(odbcstmtHostTest, CursorNamesAndStatementErrors)
{
    auto s = made();
    // The cursor name is set before any statement is prepared on this handle.
    ASSERT_TRUE(s->SetCursorName(QStringLiteral("C1"))) << s->ErrorDescription().toStdString();
    EXPECT_EQ(s->GetCursorName().toString(), QStringLiteral("C1"));
    // The server refuses the text at prepare (describe) or execute time.
    const bool prepared = s->Prep(QStringLiteral("select nothing from %1").arg(t("nowhere")));
    // Execute is only tried when the prepare passed; otherwise VBerr already holds the prepare's
    // error.
    if (prepared) {
        EXPECT_FALSE(s->Execute());
    }
    // Which of these numbers appears depends on whether the prepare or the execute failed.
    EXPECT_TRUE(
        s->VBerr() == errorNumber(11050) || s->VBerr() == errorNumber(11051) || s->VBerr() == errorNumber(11043))
        << s->VBerr();
    const QString text = s->ErrorDescription();
    // The host's SQLSTATE and message for a file that does not exist.
    EXPECT_TRUE(text.contains(QStringLiteral("42704")) && text.contains(QStringLiteral("SQL0204 NOWHERE")))
        << text.toStdString();
}

// psqlODBC frees the result of its own catalog query twice when the server
// refuses that query. Generic mode, straight to the server, with the driver
// leaving a failed transaction to its client (no rollback on error), so that
// every query after a failed statement is refused until the rollback: each
// read of a routine's parameters then reports the server's refusal, and the
// program goes on.
TEST_F(odbcstmtHostTest, RefusedCatalogReadOfARoutinesParametersIsAnErrorNotACrash)
{
    // Two parameters, one of them inout, so a successful read of them gives "2".
    exec(QStringLiteral("create procedure %1(a integer, inout b integer) language plpgsql as $$ begin b := a + b; "
                        "end $$")
             .arg(t("p_two")));
    const QString generic
        = QStringLiteral("Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=%2;UID=%3;PWD=%4;"
                         "Protocol=7.4-0;")
              .arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")),
                  OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")), user(), password());
    const QString call = QStringLiteral("call %1(?, ?)").arg(t("p_two"));
    auto con = odbccon::create();
    ASSERT_TRUE(con->DriverConnect(m_env, nullptr, generic)) << con->VBerr();
    auto ado = AdoConnection::create();
    ado->setProvider(QStringLiteral("MSDASQL"));
    ado->Open(generic);
    // Each read of the parameters: their count, or the error it reports.
    const struct
    {
        // Name shown by SCOPED_TRACE.
        const char *way;
        const char *count; // of the parameters read while nothing refuses
        // Returns the count read, or the error text when the read fails.
        std::function<QString()> read;
    } ways[] = {
        // psqlODBC lists no parameter where a column name is given, as this
        // call always gives one: none, but no error.
        { "the catalog call", "0",
            [&] {
                auto s = odbcstmt::create();
                EXPECT_TRUE(s->Make(con));
                const QVariant cols = s->ProcColumns(QString(), m_schema, QStringLiteral("p_two"), QString());
                if (VariantMatrix::is(cols))
                    return QString::number(VariantMatrix::from(cols).ubound(2) + 1);
                // A DbNull result is taken as no parameters; any other result gives the
                // statement's error text.
                return omb::isDbNull(cols) ? QStringLiteral("0") : s->ErrorDescription();
            } },
        { "a call prepared", "2",
            [&] {
                auto s = odbcstmt::create();
                EXPECT_TRUE(s->Make(con));
                // Gives the described parameter count, or the error text when preparing fails.
                return s->ProcPrep(call, 10) ? QString::number(s->Nparms()) : s->ErrorDescription();
            } },
        { "the parameters of an ADO command", "2",
            [&] {
                auto cmd = AdoCommand::create();
                cmd->setActiveConnection(ado);
                cmd->setCommandText(call);
                try {
                    // Refresh throws when the provider's catalog read fails, and the error's
                    // description becomes the outcome.
                    cmd->Parameters().Refresh();
                    return QString::number(cmd->Parameters().Count());
                } catch (const OmbError &e) {
                    return e.description();
                }
            } },
    };
    // An explicit transaction with a failed statement on both connections, so every later query on
    // either is refused until rollback.
    const auto refuseAll = [&] {
        auto s = odbcstmt::create();
        EXPECT_TRUE(s->Make(con));
        EXPECT_TRUE(s->Prep(QStringLiteral("begin")) && s->Execute()) << s->ErrorDescription().toStdString();
        EXPECT_FALSE(s->Prep(QStringLiteral("select 1 / 0")) && s->Execute());
        ado->Execute(QStringLiteral("begin"));
        EXPECT_THROW(ado->Execute(QStringLiteral("select 1 / 0")), OmbError);
    };
    // Ends the aborted transaction on both connections.
    const auto rollBack = [&] {
        auto s = odbcstmt::create();
        EXPECT_TRUE(s->Make(con));
        EXPECT_TRUE(s->Prep(QStringLiteral("rollback")) && s->Execute()) << s->ErrorDescription().toStdString();
        ado->Execute(QStringLiteral("rollback"));
    };
    // Each way is read three times: before the refusal, during it, and after the rollback. This
    // shows a refused read is reported and the connection stays usable.
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        EXPECT_EQ(w.read(), QLatin1String(w.count));
        refuseAll();
        const QString refused = w.read();
        EXPECT_TRUE(refused.contains(QLatin1String("current transaction is aborted"))) << refused.toStdString();
        rollBack();
        EXPECT_EQ(w.read(), QLatin1String(w.count));
    }
}

TEST_F(odbcstmtHostTest, DroppedConnectionEndsTheFetchWithAFalse)
{
    auto s = made();
    // 200000 rows fetched 100 at a time, so the server is still sending when the backend is
    // killed.
    ASSERT_TRUE(s->Prep(QStringLiteral("select g, pg_backend_pid() from generate_series(1, 200000) g"), 100));
    ASSERT_TRUE(s->Execute());
    QVariant n;
    ASSERT_TRUE(s->ExtFetchNext(n));
    // pg_backend_pid names the server process that serves this statement's connection.
    const int pid = s->Getc(2).toInt();
    ASSERT_GT(pid, 0);
    // Killed through the helper connection, the only one still able to reach the server.
    ASSERT_TRUE(m_exec->exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)));
    bool failed = false;
    // Rows already buffered may still arrive, so fetching goes on until one fails, for at most
    // 5000 tries.
    for (int i = 0; i < 5000 && !failed; ++i)
        failed = !s->ExtFetchNext(n);
    ASSERT_TRUE(failed);
    // The fetch ended on the lost connection, not at the normal end of the data.
    EXPECT_NE(s->result(), SQL_NO_DATA);
    EXPECT_TRUE(s->ErrorDescription().startsWith(QStringLiteral("SQL error. Code = ")));
    // The statement stays unusable once its connection is gone.
    EXPECT_FALSE(s->Prep(QStringLiteral("select 1")) && s->Execute());
    EXPECT_NE(s->VBerr(), 0);
    // The environment still ends cleanly.
    m_env->Sql_End();
}
