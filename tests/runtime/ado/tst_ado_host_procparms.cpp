// A procedure call's Parameters collection on the AS/400 host stand-in: in
// AS/400 mode each parameter has the type, length, precision and scale its
// procedure declares, as the host's catalog (QSYS2.SYSPARMS) keeps them and
// the host's own driver describes them (DECIMAL(13,2) is a numeric of 13
// digits, 2 after the point; VARCHAR(30) is 30 long), whatever PostgreSQL's
// driver makes of the type alone.
#include "AdoTestHelpers.h"
#include "HostOdbcTest.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/Session.h>

#include <QCoreApplication>

namespace {

class AdoHostProcParmsTest : public HostOdbcTest
{
protected:
    void SetUp() override
    {
        HostOdbcTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previous = Session::install(&m_session);
        m_session.setAS400SpecificMode(true);
        m_conn = AdoConnection::create();
        m_conn->setProvider(QStringLiteral("MSDASQL"));
        m_conn->Open(QStringLiteral("DSN=%1;UID=%2;PWD=%3;").arg(dsn(), user(), password()));
        m_lib = QStringLiteral("APP%1").arg(QCoreApplication::applicationPid() % 100000);
        drop();
        m_conn->Execute(QStringLiteral("CREATE SCHEMA %1").arg(m_lib));
    }
    void TearDown() override
    {
        if (m_conn && m_conn->State() == adStateOpen)
            drop();
        Session::install(m_previous);
    }
    void drop()
    {
        for (const QString &lib : { m_lib, QStringLiteral("\"%1 x\"").arg(m_lib) }) {
            try {
                m_conn->Execute(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(lib));
            } catch (const OmbError &) {
            }
        }
    }
    AdoCommandPtr refreshed(const QString &call)
    {
        auto cmd = AdoCommand::create();
        cmd->setActiveConnection(m_conn);
        cmd->setCommandText(call);
        cmd->setCommandType(adCmdUnknown);
        cmd->Parameters().Refresh();
        return cmd;
    }

    Session m_session;
    Session *m_previous = nullptr;
    AdoConnectionPtr m_conn;
    QString m_lib;
};

struct Declared
{
    const char *declared;
    int type; // the ADO type the host's driver gives the declared type
    long size;
    int precision;
    int scale;
};

// The host's driver describes a parameter by its declaration (ODBC: SQL_DECIMAL
// of its precision and scale, SQL_VARCHAR of its length ...); ADO gives an
// exact numeric its precision as its size, a fixed type its own size.
const Declared kDeclared[] = {
    { "DECIMAL(13, 2)", adNumeric, 13, 13, 2 },
    { "DECIMAL(5)", adNumeric, 5, 5, 0 },
    { "NUMERIC(7, 3)", adNumeric, 7, 7, 3 },
    { "DEC(31, 10)", adNumeric, 31, 31, 10 },
    { "VARCHAR(30)", adVarChar, 30, 0, 0 },
    { "VARCHAR(1000)", adVarChar, 1000, 0, 0 },
    { "CHAR(8)", adChar, 8, 0, 0 },
    { "CHARACTER", adChar, 1, 0, 0 },
    { "CLOB(2K)", adLongVarChar, 2048, 0, 0 },
    { "VARCHAR(10) FOR BIT DATA", adVarBinary, 10, 0, 0 },
    { "BINARY(4)", adBinary, 4, 0, 0 },
    { "GRAPHIC(4)", adWChar, 4, 0, 0 },
    { "VARGRAPHIC(12)", adVarWChar, 12, 0, 0 },
    { "SMALLINT", adSmallInt, 2, 0, 0 },
    { "INTEGER", adInteger, 4, 0, 0 },
    { "BIGINT", adBigInt, 8, 0, 0 },
    { "DOUBLE", adDouble, 8, 0, 0 },
    { "REAL", adSingle, 4, 0, 0 },
    { "DATE", adDBDate, -1, 0, 0 },
    { "TIME", adDBTime, -1, 0, 0 },
    { "TIMESTAMP", adDBTimeStamp, -1, 0, 0 },
};

const char *const kModes[] = { "IN", "OUT", "INOUT" };
const int kDirections[] = { adParamInput, adParamOutput, adParamInputOutput };

} // namespace

// One procedure with a parameter of every declared type, IN, OUT and INOUT by
// turns: the call's refresh gives each its declared type and size, its mode
// and its name, in every way of writing the call.
TEST_F(AdoHostProcParmsTest, ACallsParametersHaveTheirDeclaredTypesAndSizes)
{
    QStringList parms, markers;
    for (int i = 0; i < int(std::size(kDeclared)); ++i) {
        parms << QStringLiteral("%1 PARM%2 %3")
                     .arg(QLatin1String(kModes[i % 3]))
                     .arg(i)
                     .arg(QLatin1String(kDeclared[i].declared));
        markers << QStringLiteral("?");
    }
    m_conn->Execute(QStringLiteral("CREATE PROCEDURE %1.SIZES (%2) LANGUAGE SQL BEGIN END")
                        .arg(m_lib, parms.join(QStringLiteral(", "))));
    const QString list = markers.join(QStringLiteral(", "));
    for (const QString &call : { QStringLiteral("CALL %1.SIZES(%2)").arg(m_lib, list),
             QStringLiteral("call %1.sizes (%2)").arg(m_lib.toLower(), list),
             QStringLiteral("{call %1.SIZES(%2)}").arg(m_lib, list),
             QStringLiteral("CALL \"%1\".\"SIZES\"(%2)").arg(m_lib, list) }) {
        SCOPED_TRACE(call.toStdString());
        const AdoCommandPtr cmd = refreshed(call);
        ASSERT_EQ(cmd->Parameters().Count(), int(std::size(kDeclared)));
        for (int i = 0; i < int(std::size(kDeclared)); ++i) {
            const Declared &d = kDeclared[i];
            const AdoParameter &p = cmd->Parameters().Item(i);
            SCOPED_TRACE(d.declared);
            EXPECT_EQ(p.Type(), d.type);
            if (d.size >= 0) {
                EXPECT_EQ(p.Size(), d.size);
            }
            EXPECT_EQ(p.Precision(), d.precision);
            EXPECT_EQ(p.NumericScale(), d.scale);
            EXPECT_EQ(p.Direction(), kDirections[i % 3]);
            EXPECT_EQ(p.Name(), QStringLiteral("PARM%1").arg(i));
        }
    }
}

// A value bound at the declared size reaches the procedure whole: a DECIMAL(13,2)
// keeps its cents and a VARCHAR(30) its thirty characters, each back through
// an INOUT parameter.
TEST_F(AdoHostProcParmsTest, ValuesRoundTripAtTheirDeclaredSizes)
{
    m_conn->Execute(QStringLiteral("CREATE PROCEDURE %1.ECHO (INOUT AMOUNT DECIMAL(13, 2), INOUT NAME VARCHAR(30), "
                                   "OUT TOTAL DECIMAL(15, 2)) LANGUAGE SQL BEGIN SET TOTAL = AMOUNT * 2; END")
                        .arg(m_lib));
    const AdoCommandPtr cmd = refreshed(QStringLiteral("CALL %1.ECHO(?, ?, ?)").arg(m_lib));
    ASSERT_EQ(cmd->Parameters().Count(), 3);
    EXPECT_EQ(cmd->Parameters().Item(2).Precision(), 15);
    cmd->Parameters().Item(0).setValue(QStringLiteral("12345678901.25"));
    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    cmd->Parameters().Item(1).setValue(thirty);
    long affected = 0;
    cmd->Execute(&affected);
    EXPECT_EQ(cmd->Parameters().Item(0).Value().toString(), QStringLiteral("12345678901.25"));
    EXPECT_EQ(cmd->Parameters().Item(1).Value().toString(), thirty);
    EXPECT_EQ(cmd->Parameters().Item(2).Value().toString(), QStringLiteral("24691357802.50"));
}

// Times, timestamps and dates a procedure returns come back as the host gives
// them: its end of the day (24:00:00, which no QTime holds), a timestamp's
// microseconds (past a QDateTime's milliseconds), the calendar's first day.
TEST_F(AdoHostProcParmsTest, ReturnedTimesKeepTheEndOfTheDayAndEveryDigit)
{
    m_conn->Execute(QStringLiteral("CREATE PROCEDURE %1.MOMENTS (OUT T TIME, OUT TS TIMESTAMP, OUT D DATE) "
                                   "LANGUAGE SQL BEGIN SET T = TIME '24:00:00'; "
                                   "SET TS = TIMESTAMP '2024-02-29 23:59:59.123456'; SET D = DATE '0001-01-01'; END")
                        .arg(m_lib));
    const AdoCommandPtr cmd = refreshed(QStringLiteral("CALL %1.MOMENTS(?, ?, ?)").arg(m_lib));
    ASSERT_EQ(cmd->Parameters().Count(), 3);
    long affected = 0;
    cmd->Execute(&affected);
    const QVariant t = cmd->Parameters().Item(0).Value();
    ASSERT_EQ(t.metaType(), QMetaType::fromType<AdoTimestamp>()) << t.typeName();
    EXPECT_EQ(t.value<AdoTimestamp>().isoText(), QStringLiteral("24:00:00"));
    const QVariant ts = cmd->Parameters().Item(1).Value();
    ASSERT_EQ(ts.metaType(), QMetaType::fromType<AdoTimestamp>()) << ts.typeName();
    EXPECT_EQ(ts.value<AdoTimestamp>().isoText(), QStringLiteral("2024-02-29 23:59:59.123456"));
    EXPECT_EQ(ts.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123)));
    EXPECT_EQ(cmd->Parameters().Item(2).Value(), QVariant(QDate(1, 1, 1)));
}

// Which procedure's declarations a call takes: the one of its library and
// name (a delimited library with a blank read as written, never spliced into
// the catalog query), or without a library the first the SQL path finds, that
// takes as many parameters as the call has markers, of two of one name; a call
// whose markers stand for only some parameters, or in generic mode, keeps the
// driver's description.
TEST_F(AdoHostProcParmsTest, TheCallsOwnProcedureAndOnlyItDeclaresTheSizes)
{
    const QString spaced = QStringLiteral("\"%1 x\"").arg(m_lib);
    m_conn->Execute(QStringLiteral("CREATE SCHEMA %1").arg(spaced));
    for (const QString &statement : {
             QStringLiteral("CREATE PROCEDURE %1.OVER (IN A DECIMAL(9, 4)) LANGUAGE SQL BEGIN END").arg(m_lib),
             QStringLiteral("CREATE PROCEDURE %1.OVER (IN A DECIMAL(11, 1), IN B CHAR(3)) SPECIFIC %1.OVER2 "
                            "LANGUAGE SQL BEGIN END")
                 .arg(m_lib),
             QStringLiteral("CREATE PROCEDURE %1.OVER (IN A VARCHAR(17)) LANGUAGE SQL BEGIN END").arg(spaced),
         })
        m_conn->Execute(statement);
    const struct
    {
        const char *call; // %1 the library, %2 the delimited one
        QList<int> precisionOrSize; // of each parameter, as declared
    } cases[] = {
        { "CALL %1.OVER(?)", { 9 } },
        { "CALL %1.OVER(?, ?)", { 11, 3 } },
        { "CALL %2.OVER(?)", { 17 } },
        { "CALL %2.\"OVER\"(?)", { 17 } },
    };
    for (const auto &c : cases) {
        const QString call
            = QString::fromLatin1(c.call).replace(QLatin1String("%1"), m_lib).replace(QLatin1String("%2"), spaced);
        SCOPED_TRACE(call.toStdString());
        const AdoCommandPtr cmd = refreshed(call);
        ASSERT_EQ(cmd->Parameters().Count(), c.precisionOrSize.size());
        for (int i = 0; i < c.precisionOrSize.size(); ++i) {
            const AdoParameter &p = cmd->Parameters().Item(i);
            EXPECT_EQ(p.Type() == adNumeric ? long(p.Precision()) : p.Size(), c.precisionOrSize[i]) << i;
        }
    }
    // A call without a library takes the procedure the SQL path finds first
    // that takes its markers' number of parameters.
    const struct
    {
        const char *path; // %1 the library, %2 the delimited one
        const char *call;
        int precisionOrSize; // of its first parameter, as declared
    } unqualified[] = {
        { "%1", "CALL OVER(?)", 9 },
        { "%1", "call over(?, ?)", 11 },
        { "%2, %1", "CALL OVER(?)", 17 },
        { "%2, %1", "CALL OVER(?, ?)", 11 },
        { "%1, %2", "{call OVER(?)}", 9 },
    };
    for (const auto &c : unqualified) {
        const QString path
            = QString::fromLatin1(c.path).replace(QLatin1String("%1"), m_lib).replace(QLatin1String("%2"), spaced);
        SCOPED_TRACE((path + QLatin1String(": ") + QLatin1String(c.call)).toStdString());
        m_conn->Execute(QStringLiteral("SET PATH = ") + path);
        const AdoCommandPtr cmd = refreshed(QString::fromLatin1(c.call));
        ASSERT_GE(cmd->Parameters().Count(), 1);
        const AdoParameter &p = cmd->Parameters().Item(0);
        EXPECT_EQ(p.Type() == adNumeric ? long(p.Precision()) : p.Size(), c.precisionOrSize);
    }
    m_conn->Execute(QStringLiteral("SET PATH = DEFAULT"));
    // One marker of two parameters: the driver's word for that marker.
    const AdoCommandPtr partial = refreshed(QStringLiteral("CALL %1.OVER(?, 'ABC')").arg(m_lib));
    ASSERT_EQ(partial->Parameters().Count(), 1);
    EXPECT_NE(partial->Parameters().Item(0).Precision(), 11);
    // Generic mode: the driver's description, not the host's catalog.
    m_session.setAS400SpecificMode(false);
    const AdoCommandPtr generic = refreshed(QStringLiteral("CALL %1.OVER(?, ?)").arg(m_lib));
    ASSERT_EQ(generic->Parameters().Count(), 2);
    EXPECT_NE(generic->Parameters().Item(0).Precision(), 11);
}
