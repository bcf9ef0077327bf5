// Generic mode's value domains (tests/support/GenericValueDomain.h): every
// value of PostgreSQL's (through psqlODBC, on the host stand-in's own
// PostgreSQL) and of SQLite's through every path the program shows or writes
// it by, as the host's domain is (tst_host_values): the result grid, its copy
// as text and as an HTML table, its print, the parameter property sheet, the
// saved recordset, all fifteen export types (each file read back by a reader
// that shares no code with the program), and the cross-tab's headings of
// dates, times and timestamps against the grid's texts.
#include "CrossTabTestHelpers.h"
#include "DriverDateCases.h"
#include "GenericValueDomain.h"
#include "HostOdbcTest.h"
#include "OdbcExec.h"
#include "ResultsTestHelpers.h"
#include "SqliteOdbcTest.h"
#include "ValueDomainChecks.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoErrors.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

using valuedomain::CLocale;
using valuedomain::Domain;
using ValueDomain::Value;

namespace {

enum class Server { Postgres, Sqlite };

const Domain &domainOf(Server s)
{
    static const Domain postgres { GenericValueDomain::postgresColumns(), GenericValueDomain::postgresValues() };
    static const Domain sqlite { GenericValueDomain::sqliteColumns(), GenericValueDomain::sqliteValues() };
    return s == Server::Postgres ? postgres : sqlite;
}

QString connectionStringOf(Server s)
{
    return s == Server::Postgres ? genericHostConnectionString(OdbcTestEnv::hostUser(), OdbcTestEnv::hostPassword())
                                 : OdbcTestEnv::sqliteConnectionString();
}

// The domain's table, of the test process's own (PostgreSQL's in the login
// user's schema), made anew for each test.
QString tableName()
{
    return QStringLiteral("gv%1").arg(QCoreApplication::applicationPid());
}

QString selectWhere(const QString &condition = QString())
{
    return QStringLiteral("SELECT * FROM %1%2 ORDER BY K")
        .arg(tableName(), condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
}

bool makeTable(Server s, QString *error)
{
    OdbcExec ex(connectionStringOf(s));
    if (!ex.connected()) {
        *error = ex.lastError();
        return false;
    }
    const Domain &d = domainOf(s);
    ex.execAll({ QStringLiteral("DROP TABLE %1").arg(tableName()) });
    QStringList defs { QStringLiteral("K INTEGER NOT NULL") };
    for (const ValueDomain::Column &c : d.columns)
        defs << QStringLiteral("%1 %2").arg(QLatin1String(c.name), QString::fromUtf8(c.type));
    QStringList sql { QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(), defs.join(QStringLiteral(", "))) };
    for (int k = 0; k < d.values.size(); ++k) {
        const Value &v = d.values[k];
        // PostgreSQL's literal of the column's type; SQLite keeps the value as given.
        QString type;
        for (const ValueDomain::Column &c : d.columns)
            if (qstrcmp(c.name, v.column) == 0)
                type = QString::fromUtf8(c.type);
        const QString value = s == Server::Postgres
            ? QStringLiteral("CAST(%1 AS %2)").arg(QString::fromUtf8(v.sql), type)
            : QString::fromUtf8(v.sql);
        sql << QStringLiteral("INSERT INTO %1 (K, %2) VALUES (%3, %4)")
                   .arg(tableName(), QLatin1String(v.column))
                   .arg(k + 1)
                   .arg(value);
    }
    if (!ex.execAll(sql)) {
        *error = ex.lastError();
        return false;
    }
    return true;
}

void dropTable(Server s)
{
    OdbcExec ex(connectionStringOf(s));
    ex.execAll({ QStringLiteral("DROP TABLE %1").arg(tableName()) });
}

// The values a driver cannot deliver: the grid shows that something is there.
QList<int> readable(const Domain &d, bool yes)
{
    QList<int> out;
    for (int k = 0; k < d.values.size(); ++k)
        if ((Domain::shows(d.values[k]) != ResultCellText::errorText()) == yes)
            out << k;
    return out;
}

QString keyList(const QList<int> &rows)
{
    QStringList keys;
    for (const int k : rows)
        keys << QString::number(k + 1);
    return keys.join(QStringLiteral(", "));
}

// Generic mode's moments: dates, times and timestamps (PostgreSQL's with six
// digits of a second; SQLite's texts have the digits they were given).
valuedomain::Moments genericMoments(const QString &column)
{
    valuedomain::Moments m;
    m.moment = column == u"D" || column == u"TM" || column == u"TS" || column == u"TZ";
    m.timestamp = column == u"TS" || column == u"TZ";
    m.fraction = m.moment && column != u"D";
    return m;
}

std::string serverName(const ::testing::TestParamInfo<Server> &info)
{
    return info.param == Server::Postgres ? "PostgreSQL" : "SQLite";
}

// The server's session for the program: PostgreSQL needs the host stand-in
// running (its own port); SQLite a file of the test's own.
bool serverMissing(Server s)
{
    return s == Server::Postgres && !OdbcTestEnv::hostAvailable();
}

} // namespace

class GenericValuesTest : public ::testing::TestWithParam<Server>
{
protected:
    void SetUp() override
    {
        if (serverMissing(GetParam())) {
            if (OdbcTestEnv::hostRequired())
                FAIL() << "the host stand-in is not running (devhost/start) but the run requires it";
            GTEST_SKIP() << "no host stand-in running: start it with devhost/start";
        }
        if (GetParam() == Server::Sqlite)
            QFile::remove(OdbcTestEnv::sqliteDatabasePath());
        QString error;
        ASSERT_TRUE(makeTable(GetParam(), &error)) << error.toStdString();
        m_con = AdoConnection::create();
        m_con->Open(connectionStringOf(GetParam()));
    }
    void TearDown() override
    {
        closeAll<PrintPreview>();
        closeAll<G>();
        closeAllWindows();
        closeMainConnection();
        if (m_con && m_con->State())
            m_con->Close();
        if (!IsSkipped())
            dropTable(GetParam());
    }

    const Domain &domain() const { return domainOf(GetParam()); }

    // The main connection in generic mode, as a logon with the connection string makes it.
    DataWindow *window(const QString &sql)
    {
        ResultWindows::registerWindows(&m_registrations);
        if (!connectMainWith(connectionStringOf(GetParam())))
            return nullptr;
        return runQuery(sql, 250).window;
    }

    AdoConnectionPtr m_con;
    QTemporaryDir m_dir;
    QObject m_registrations;
};

INSTANTIATE_TEST_SUITE_P(Servers, GenericValuesTest, ::testing::Values(Server::Postgres, Server::Sqlite), serverName);

TEST_P(GenericValuesTest, EveryValueShowsCopiesAndPrintsAsTheServerGivesIt)
{
    const CLocale c;
    DataWindow *w = window(selectWhere());
    valuedomain::checkWindow(w, domain());
    auto source = AdoRecordset::create();
    source->setCursorLocation(adUseClient);
    source->Open(selectWhere(), Session::instance().MainConnection());
    valuedomain::checkPropertySheet(w, *source, domain());
}

// The saved recordset keeps every value the driver gives; a value it cannot
// give is no part of a file that reads back as NULL: the save is refused,
// naming it, and no file is made.
TEST_P(GenericValuesTest, TheSavedRecordsetKeepsEveryValueOrIsRefused)
{
    const CLocale c;
    const QList<int> read = readable(domain(), true);
    valuedomain::checkSavedRecordset(m_con, selectWhere(QStringLiteral("K IN (%1)").arg(keyList(read))),
        m_dir.filePath(QStringLiteral("values.xml")), domain(), read);
    const QList<int> unread = readable(domain(), false);
    for (const int k : unread) {
        SCOPED_TRACE(domain().values[k].label);
        const QString file = m_dir.filePath(QStringLiteral("unread%1.xml").arg(k));
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->setCursorLocation(adUseClient);
        rs->Open(selectWhere(QStringLiteral("K = %1").arg(k + 1)), m_con);
        try {
            rs->Save(file, adPersistXML);
            ADD_FAILURE() << "saved";
        } catch (const OmbError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(domain().values[k].column), Qt::CaseInsensitive))
                << e.description().toStdString();
        }
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_P(GenericValuesTest, EveryExportTypeWritesEveryValueOrSaysWhyNot)
{
    const CLocale c;
    valuedomain::checkExports(m_con, selectWhere(), QDir(m_dir.path()), domain(), genericMoments);
}

// The domain is drawn from pg_type: every base type whose values psqlODBC
// describes as a type of its own has a column (a type it does not know it
// gives as the server's text, named "unknown").
class PostgresTypesTest : public HostOdbcTest
{
};

TEST_F(PostgresTypesTest, EveryBaseTypeTheDriverDescribesHasAColumnOfTheDomain)
{
    const QString connection = connectionStringOf(Server::Postgres);
    AdoConnectionPtr con = AdoConnection::create();
    con->Open(connection);
    QSet<QString> held;
    for (const ValueDomain::Column &c : GenericValueDomain::postgresColumns()) {
        AdoRecordsetPtr rs = AdoRecordset::create();
        rs->Open(QStringLiteral("SELECT pg_typeof(NULL::%1)::text").arg(QString::fromUtf8(c.type)), con);
        held << rs->Fields().Item(0).Value().toString();
    }
    AdoRecordsetPtr types = AdoRecordset::create();
    types->setCursorLocation(adUseClient);
    types->Open(QStringLiteral("SELECT t.oid::regtype::text FROM pg_type t WHERE t.typtype = 'b' AND t.typisdefined "
                               "AND t.typelem = 0 AND t.typnamespace = 'pg_catalog'::regnamespace ORDER BY 1"),
        con);
    QStringList baseTypes;
    for (; !types->Eof(); types->MoveNext())
        baseTypes << types->Fields().Item(0).Value().toString();
    ASSERT_GT(baseTypes.size(), 40);
    QStringList missing;
    // The driver's description of a NULL of each type, as a result column.
    ASSERT_TRUE(onFreshOdbcConnection(connection, true, [&](void *, void *stmt) {
        for (const QString &type : std::as_const(baseTypes)) {
            QByteArray sql = QStringLiteral("SELECT NULL::%1").arg(type).toUtf8();
            char name[128] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(sql.data()), SQL_NTS))
                || !SQL_SUCCEEDED(SQLColAttribute(stmt, 1, SQL_DESC_TYPE_NAME, name, sizeof name, &length, nullptr)))
                missing << QStringLiteral("%1 (not described: %2)").arg(type, odbcDiagnostics(SQL_HANDLE_STMT, stmt));
            else if (qstrcmp(name, "unknown") != 0 && !held.contains(type))
                missing << QStringLiteral("%1 (%2)").arg(type, QString::fromUtf8(name));
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
    }));
    EXPECT_TRUE(missing.isEmpty()) << "no column of " << missing.join(", ").toStdString();
}

// The session of a cross-tab in generic mode.
class GenericSessionTest : public ::testing::TestWithParam<Server>
{
protected:
    ScopedSession session;
};

// The cross-tab's headings of dates, times and timestamps are the grid's
// texts of the same values: one form of a time in every view of it.
class GenericMomentsCrossTabTest : public crosstabtest::CrossTabFrameTest<GenericSessionTest>
{
protected:
    void SetUp() override
    {
        if (serverMissing(GetParam()))
            GTEST_SKIP() << "no host stand-in running: start it with devhost/start";
        if (GetParam() == Server::Sqlite)
            QFile::remove(OdbcTestEnv::sqliteDatabasePath());
        QString error;
        ASSERT_TRUE(makeTable(GetParam(), &error)) << error.toStdString();
        CrossTabFrameTest::SetUp();
    }
    void TearDown() override
    {
        CrossTabFrameTest::TearDown();
        if (con && con->State())
            con->Close();
        session->setMainConnection(nullptr);
        if (!IsSkipped())
            dropTable(GetParam());
    }
    AdoConnectionPtr openConnection() override
    {
        session->setAS400SpecificMode(false);
        const AdoConnectionPtr main = AdoConnection::create();
        main->Open(connectionStringOf(GetParam()));
        session->setMainConnection(main);
        return main;
    }
};

INSTANTIATE_TEST_SUITE_P(
    Servers, GenericMomentsCrossTabTest, ::testing::Values(Server::Postgres, Server::Sqlite), serverName);

TEST_P(GenericMomentsCrossTabTest, EveryDateAndTimeHeadsItsColumnAsTheGridShowsIt)
{
    const CLocale c;
    const Domain &d = domainOf(GetParam());
    for (const ValueDomain::Column &column : d.columns) {
        const QString name = QString::fromLatin1(column.name);
        if (!genericMoments(name).moment)
            continue;
        SCOPED_TRACE(column.name);
        // The values the driver gives; one it cannot deliver stops the load.
        // (PostgreSQL names the fields in small letters.)
        const QString keys = keyList(readable(d, true));
        const auto field = [&](const QString &f) { return GetParam() == Server::Postgres ? f.toLower() : f; };
        f3dBrowse *w = browse(QStringLiteral("SELECT %1, 'ALL' AS GRP, K FROM %2 WHERE K IN (%3) ORDER BY K")
                                  .arg(name, tableName(), keys),
            0, field(name), field(QStringLiteral("GRP")), QString(), { field(QStringLiteral("K")) });
        ASSERT_NE(w, nullptr) << errors.join("; ").toStdString();
        QSet<QString> grid { ValueDomain::nullText() };
        for (const Value &v : d.values)
            if (name == QLatin1String(v.column) && Domain::shows(v) != ResultCellText::errorText())
                grid << Domain::shows(v);
        const QStringList shown = headings(w);
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), grid) << shown.join(" | ").toStdString();
        crosstabtest::subWindowOf(w)->close();
        crosstabtest::flushDeletes();
    }
}
