/*
 * Turns an ADO-style connection string into an ODBC one and manages one ODBC connection handle
 * through Open and Close, with transactions, execution and read-only properties. Parsing helpers
 * split the string into key/value pairs; odbcConnectionString maps ADO keys to ODBC keys and adds
 * streaming settings for SQLite and psqlODBC drivers. Open connects, records what the driver is
 * and how it behaves, then fills the property set. Server cursors register themselves here, and
 * Close abandons them before rolling back and disconnecting. beginExecute and endExecute must
 * bracket each execute so psqlODBC's fetch block size is shrunk and then restored.
 */
#include <ombRuntime/AdoConnection.h>

#include "AdoOdbc.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/ClientCopy.h>
#include <ombRuntime/OdbcConnectionString.h>
#include <ombRuntime/SqlText.h>

#include <odbcinst.h>

namespace {

// Source name for the connection's own state errors; driver and provider errors carry
// AdoOdbc::providerSource() instead.
const QString kSource = QStringLiteral("ADODB.Connection");

// psqlODBC's own connection attributes (its pgapifunc.h): whether it reads
// through a cursor, and the rows of each block it fetches.
constexpr SQLINTEGER kPgUseDeclareFetch = 65539;
constexpr SQLINTEGER kPgFetch = 65541;
// The rows an execute brings: the first, and the one that tells a reader
// whether more follow, so a first row of long values is shown without a block.
constexpr SQLLEN kExecuteRows = 2;

// One key/value entry of a connection string, kept in its order of appearance.
struct Pair
{
    QString key;
    QString value;
};

// "a=1;b={x;y};c=3" with ODBC's braces; keys keep their spelling.
QList<Pair> parsePairs(const QString &text)
{
    // Example: "a=1; b={x;y}};z} ;c=3" gives a=1, b="x;y};z" and c=3, because the braced value
    // ends at the first lone "}" and any text after it up to ";" is skipped.
    QList<Pair> out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Skips separators and blanks, so empty segments such as ";;" give no pair.
        while (i < n && (text[i] == QLatin1Char(';') || text[i].isSpace()))
            ++i;
        const int eq = text.indexOf(QLatin1Char('='), i);
        // Trailing text with no "=" is dropped rather than kept as a key without a value.
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        QString value;
        if (i < n && text[i] == QLatin1Char('{')) {
            // Inside braces "}}" stands for one "}" (odbcQuoteValue writes it so);
            // a single "}" ends the value.
            for (++i; i < n; ++i) {
                if (text[i] == QLatin1Char('}')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            // Whatever follows the closing brace before the next ";" is discarded.
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
        } else {
            const int semi = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi;
        }
        // A pair with an empty key is parsed but not kept, so "=x" vanishes.
        if (!key.isEmpty())
            out.append({ key, value });
    }
    return out;
}

// Returns the index of the first key matching case-insensitively, or -1; later duplicates are
// never found.
int findKey(const QList<Pair> &pairs, const QString &key)
{
    for (int i = 0; i < pairs.size(); ++i)
        if (pairs[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An absent key and an empty value both come back as an empty string, so callers cannot tell them
// apart here.
QString valueOf(const QList<Pair> &pairs, const QString &key)
{
    const int i = findKey(pairs, key);
    return i < 0 ? QString() : pairs[i].value;
}

// With mask set, values of PWD and Password become "****" while every other value is quoted as
// usual.
QString joinPairs(const QList<Pair> &pairs, bool mask)
{
    QStringList parts;
    for (const Pair &p : pairs) {
        QString v = p.value;
        if (mask
            && (p.key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
                || p.key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0))
            v = QStringLiteral("****");
        parts << p.key + QLatin1Char('=') + omb::odbcQuoteValue(v);
    }
    return parts.join(QLatin1Char(';'));
}

bool isJet(const QString &provider)
{
    return provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)
        || provider.startsWith(QLatin1String("Microsoft.ACE.OLEDB"), Qt::CaseInsensitive);
}

// An empty provider counts as ODBC, so a string with no Provider key is passed on to the driver
// manager.
bool isOdbcProvider(const QString &provider)
{
    return provider.isEmpty() || provider.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive);
}

// The driver's own name of a data source, from odbc.ini.
QString dsnValue(const QString &dsn, const QString &key)
{
    // The "\x01" default lets an absent key be told apart from a present one: when it comes back,
    // or nothing is read, the result is a null QString, which the absent lambda tests with isNull.
    char buf[1024] = { 0 };
    const QByteArray d = dsn.toUtf8(), k = key.toUtf8();
    const int n = SQLGetPrivateProfileString(d.constData(), k.constData(), "\x01", buf, sizeof buf, "odbc.ini");
    if (n <= 0 || buf[0] == '\x01')
        return QString();
    return QString::fromUtf8(buf);
}

} // namespace

AdoConnection::AdoConnection() = default;

// Close is only attempted while a handle exists, and any exception is swallowed because a
// destructor must not throw.
AdoConnection::~AdoConnection()
{
    if (m_dbc) {
        try {
            Close();
        } catch (...) {
        }
    }
}

void AdoConnection::setProvider(const QString &provider)
{
    // The provider can only change while closed, since it takes effect when the string is
    // translated at Open.
    if (m_dbc)
        AdoOdbc::raise(AdoErrorCode::adErrObjectOpen,
            QStringLiteral("Operation is not allowed when the object is open."), kSource);
    m_provider = provider;
}

int AdoConnection::State() const
{
    return m_dbc ? adStateOpen : adStateClosed;
}

void AdoConnection::checkOpen() const
{
    if (!m_dbc)
        AdoOdbc::raise(AdoErrorCode::adErrObjectClosed,
            QStringLiteral("Operation is not allowed when the object is closed."), kSource);
}

// A Provider key inside the string overrides providerIn and is removed so it never reaches the
// driver. Example: "Provider=MSDASQL;Data Source=sales;User ID=u1" whose data source names a
// psqlODBC driver, with nothing set for streaming, gives
// "DSN=sales;UID=u1;UseDeclareFetch=1;Fetch=250".
QString AdoConnection::odbcConnectionString(const QString &providerIn, const QString &connectionString,
    const QString &userId, const QString &password, bool mask)
{
    QList<Pair> pairs = parsePairs(connectionString);
    QString provider = providerIn;
    if (const int i = findKey(pairs, QStringLiteral("Provider")); i >= 0) {
        provider = pairs[i].value;
        pairs.removeAt(i);
    }
    QList<Pair> out;
    if (isJet(provider)) {
        // The local work database: a SQLite file in place of the Jet one. Opening
        // never creates it; AdoxCatalog::Create does.
        out.append({ QStringLiteral("Driver"), QStringLiteral("SQLite3") });
        // Jet and ACE strings keep only Data Source as the file path; every other key, the user
        // and the password are dropped.
        out.append({ QStringLiteral("Database"), valueOf(pairs, QStringLiteral("Data Source")) });
        out.append({ QStringLiteral("NoCreat"), QStringLiteral("1") });
        out.append({ QStringLiteral("StepAPI"), QStringLiteral("1") });
        return joinPairs(out, mask);
    }
    if (!isOdbcProvider(provider))
        AdoOdbc::raise(AdoErrorCode::adErrProviderNotFound,
            QStringLiteral("Provider cannot be found. It may not be properly installed. (%1)").arg(provider), kSource);
    // Pairs nested in Extended Properties are flattened into the outer list; a key already present
    // outside wins over the nested one.
    if (const int i = findKey(pairs, QStringLiteral("Extended Properties")); i >= 0) {
        const QList<Pair> inner = parsePairs(pairs[i].value);
        pairs.removeAt(i);
        for (const Pair &p : inner)
            if (findKey(pairs, p.key) < 0)
                pairs.append(p);
    }
    for (const Pair &p : pairs) {
        const QString k = p.key;
        // Persist Security Info and Mode are dropped; other unknown keys pass through with their
        // spelling, after the four ADO names are renamed to ODBC ones.
        if (k.compare(QLatin1String("Persist Security Info"), Qt::CaseInsensitive) == 0
            || k.compare(QLatin1String("Mode"), Qt::CaseInsensitive) == 0)
            continue;
        if (k.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            out.append({ QStringLiteral("DSN"), p.value });
        else if (k.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0)
            out.append({ QStringLiteral("UID"), p.value });
        else if (k.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            out.append({ QStringLiteral("PWD"), p.value });
        else if (k.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0)
            out.append({ QStringLiteral("DATABASE"), p.value });
        else
            out.append(p);
    }
    // Explicit user and password arguments replace whatever UID or PWD the string gave, or are
    // appended when none was given.
    if (!userId.isEmpty()) {
        if (const int i = findKey(out, QStringLiteral("UID")); i >= 0)
            out[i].value = userId;
        else
            out.append({ QStringLiteral("UID"), userId });
    }
    if (!password.isEmpty()) {
        if (const int i = findKey(out, QStringLiteral("PWD")); i >= 0)
            out[i].value = password;
        else
            out.append({ QStringLiteral("PWD"), password });
    }

    // Both drivers read a whole result into memory at execute unless told to
    // stream; a server cursor depends on streaming. An explicit setting in the
    // string or the data source wins.
    const QString dsn = valueOf(out, QStringLiteral("DSN"));
    QString driver = valueOf(out, QStringLiteral("Driver"));
    // With only a DSN, the driver name is looked up in odbc.ini so the sqlite or postgres test
    // below can still apply.
    if (driver.isEmpty() && !dsn.isEmpty())
        driver = dsnValue(dsn, QStringLiteral("Driver"));
    const auto absent
        = [&](const QString &key) { return findKey(out, key) < 0 && (dsn.isEmpty() || dsnValue(dsn, key).isNull()); };
    if (driver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive)) {
        if (absent(QStringLiteral("StepAPI")))
            out.append({ QStringLiteral("StepAPI"), QStringLiteral("1") });
    } else if (driver.contains(QLatin1String("postgres"), Qt::CaseInsensitive)
        || driver.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive)) {
        // Fetch is only added alongside an added UseDeclareFetch, so a data source that already
        // chose its streaming mode keeps its own block size.
        if (absent(QStringLiteral("UseDeclareFetch"))) {
            out.append({ QStringLiteral("UseDeclareFetch"), QStringLiteral("1") });
            if (absent(QStringLiteral("Fetch")))
                out.append({ QStringLiteral("Fetch"), QStringLiteral("250") });
        }
    }
    return joinPairs(out, mask);
}

void AdoConnection::Open(const QString &connectionString, const QString &userId, const QString &password, long)
{
    // m_activity is incremented even when Open then fails or raises.
    ++m_activity;
    if (m_dbc)
        AdoOdbc::raise(AdoErrorCode::adErrObjectOpen,
            QStringLiteral("Operation is not allowed when the object is open."), kSource);
    // An empty argument reuses the string set earlier, so Open() with no string reconnects with
    // the last one.
    if (!connectionString.isEmpty())
        m_connectionString = connectionString;
    QString provider = m_provider;
    if (const int i = findKey(parsePairs(m_connectionString), QStringLiteral("Provider")); i >= 0)
        provider = parsePairs(m_connectionString)[i].value;
    // Provider is passed from m_provider, but a Provider key in the string still overrides it
    // inside odbcConnectionString.
    const QByteArray odbc = odbcConnectionString(m_provider, m_connectionString, userId, password).toUtf8();

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!AdoOdbc::succeeded(SQLAllocHandle(SQL_HANDLE_DBC, AdoOdbc::environment(), &dbc)))
        AdoOdbc::raise(AdoErrorCode::E_FAIL, QStringLiteral("Cannot allocate an ODBC connection."), kSource);
    // The login timeout has to be set before SQLDriverConnect, since it only governs the connect
    // itself.
    if (m_connectionTimeout > 0)
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_connectionTimeout)), 0);
    SQLCHAR out[2048];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnect(
        dbc, nullptr, (SQLCHAR *)odbc.constData(), SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    if (!AdoOdbc::succeeded(rc)) {
        // Diagnostics are read before the handle is freed, because they live on that handle; a
        // generic error stands in when the driver reports none.
        QList<AdoError> errs = AdoOdbc::diagnostics(SQL_HANDLE_DBC, dbc, true);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (errs.isEmpty())
            errs.append(AdoError(AdoErrorCode::E_FAIL, QStringLiteral("The connection could not be opened."), QString(),
                0, AdoOdbc::providerSource()));
        m_errors.replace(errs);
        AdoOdbc::raise(errs.first().Number(), errs.first().Description(), AdoOdbc::providerSource());
    }
    // Warnings from a successful connect replace the error list so callers can still read them.
    if (rc == SQL_SUCCESS_WITH_INFO)
        m_errors.replace(AdoOdbc::diagnostics(SQL_HANDLE_DBC, dbc, false));
    // m_dbc and m_psqlodbc are set before backslashEscapes runs, since it returns nothing while
    // either is unset.
    m_dbc = dbc;
    m_inTransaction = false;
    const QString driverName = AdoOdbc::getInfoString(dbc, SQL_DRIVER_NAME);
    m_sqlite = driverName.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
    m_psqlodbc = driverName.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive);
    m_escapesAtOpen = backslashEscapes();
    // While autocommit is still on: the driver may read something of the server.
    m_fetchCancel = RunningStatements::fetchCancelFor(dbc, odbc.toStdString());
    m_localDatabase = isJet(provider);
    // m_cursorFetch stays 0 unless psqlODBC reports declare-fetch on with a block above one row;
    // beginExecute and endExecute act only when it is above 1.
    m_cursorFetch = 0;
    // The attribute numbers are psqlODBC's alone: another driver may give them
    // another meaning, so they are asked of psqlODBC only.
    if (driverName.contains(QLatin1String("psqlodbc"), Qt::CaseInsensitive)) {
        SQLINTEGER declareFetch = 0;
        SQLINTEGER fetch = 0;
        if (AdoOdbc::succeeded(SQLGetConnectAttr(dbc, kPgUseDeclareFetch, &declareFetch, SQL_IS_INTEGER, nullptr))
            && declareFetch != 0
            && AdoOdbc::succeeded(SQLGetConnectAttr(dbc, kPgFetch, &fetch, SQL_IS_INTEGER, nullptr)) && fetch > 1)
            m_cursorFetch = int(fetch);
    }
    const QString q = AdoOdbc::getInfoString(dbc, SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    // ODBC reports a blank quote character when quoting is unsupported; after trimming, that falls
    // back to a double quote.
    m_quote = q.isEmpty() ? QStringLiteral("\"") : q;
    if (isJet(provider)) {
        // SQLite opens any file lazily; a file that is no database fails here.
        try {
            // Execute needs m_dbc already set, because it calls checkOpen.
            Execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (...) {
            // On a failed probe the handle is dropped and m_dbc cleared, so State reports closed
            // before the error is rethrown.
            SQLDisconnect(static_cast<SQLHDBC>(m_dbc));
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            m_dbc = nullptr;
            throw;
        }
    }
    // Autocommit is turned off only after the probe, so the probe is not left inside an open
    // transaction.
    if (!m_autoCommit)
        AdoOdbc::check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, m_dbc, this, QStringLiteral("AutoCommit"));
    SQLULEN iso = 0;
    if (AdoOdbc::succeeded(SQLGetConnectAttr(dbc, SQL_ATTR_TXN_ISOLATION, &iso, 0, nullptr))) {
        // An isolation level outside the four known values leaves m_isolation as it was.
        switch (iso) {
        case SQL_TXN_READ_UNCOMMITTED:
            m_isolation = adXactReadUncommitted;
            break;
        case SQL_TXN_READ_COMMITTED:
            m_isolation = adXactReadCommitted;
            break;
        case SQL_TXN_REPEATABLE_READ:
            m_isolation = adXactRepeatableRead;
            break;
        case SQL_TXN_SERIALIZABLE:
            m_isolation = adXactSerializable;
            break;
        default:
            break;
        }
    }
    loadProperties();
}

void AdoConnection::Close()
{
    ++m_activity;
    checkOpen();
    // The loop runs over a copy, so any change to m_cursors during abandon() does not disturb the
    // iteration.
    const std::vector<AdoServerCursor *> cursors = m_cursors;
    for (AdoServerCursor *c : cursors)
        c->abandon();
    m_cursors.clear();
    SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    // Work not committed is rolled back; with it open the driver manager refuses to disconnect.
    if (m_inTransaction || !m_autoCommit)
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    // The session state is reset along with the handle, so a later Open starts from no transaction
    // and no cached escapes setting.
    m_dbc = nullptr;
    m_inTransaction = false;
    m_fetchCancel.reset();
    m_escapesAtOpen.reset();
}

// omb::unservedStatement gives an empty reason when the statement is allowed; otherwise the error
// is stored in m_errors and also raised.
void AdoConnection::refuseUnserved(const QString &sql)
{
    const QString reason = omb::unservedStatement(sql);
    if (reason.isEmpty())
        return;
    m_errors.replace(
        { AdoError(AdoErrorCode::adErrFeatureNotAvailable, reason, QString(), 0, AdoOdbc::providerSource()) });
    AdoOdbc::raise(AdoErrorCode::adErrFeatureNotAvailable, reason, AdoOdbc::providerSource());
}

// Returns true when psqlODBC counts no markers, because the "?" sits inside the unclosed literal;
// false when it counts one; no value when closed, not psqlODBC, or the count fails or is out of
// range.
std::optional<bool> AdoConnection::backslashEscapes() const
{
    if (!m_dbc || !m_psqlodbc)
        return std::nullopt;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!AdoOdbc::succeeded(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &stmt)))
        return std::nullopt;
    // psqlODBC counts a statement's markers itself, reading its literals as the
    // server does by the setting it last reported: with backslash escapes the
    // marker lies inside the literal, which the "\'" does not close. The
    // statement is neither sent nor run.
    static char probe[] = "SELECT '\\' , ?";
    SQLSMALLINT markers = -1;
    const bool counted = AdoOdbc::succeeded(SQLPrepare(stmt, reinterpret_cast<SQLCHAR *>(probe), SQL_NTS))
        && AdoOdbc::succeeded(SQLNumParams(stmt, &markers));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (!counted || markers < 0 || markers > 1)
        return std::nullopt;
    return markers == 0;
}

void AdoConnection::registerCursor(AdoServerCursor *cursor)
{
    // Cursors are held by raw pointer; each must unregister before it is destroyed, or Close would
    // call abandon on a dangling pointer.
    m_cursors.push_back(cursor);
}

void AdoConnection::unregisterCursor(AdoServerCursor *cursor)
{
    m_cursors.erase(std::remove(m_cursors.begin(), m_cursors.end(), cursor), m_cursors.end());
}

// Returns a raw statement handle that the caller owns and must free; allocation failures are
// raised against the connection handle.
void *AdoConnection::allocStatement()
{
    ++m_activity;
    checkOpen();
    SQLHSTMT st = SQL_NULL_HSTMT;
    AdoOdbc::check(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &st), SQL_HANDLE_DBC, m_dbc, this,
        QStringLiteral("AllocStmt"));
    return st;
}

void AdoConnection::beginExecute()
{
    // For the execute itself the block shrinks to kExecuteRows; endExecute puts back the size read
    // at Open.
    if (m_dbc && m_cursorFetch > 1)
        SQLSetConnectAttr(
            static_cast<SQLHDBC>(m_dbc), kPgFetch, reinterpret_cast<SQLPOINTER>(SQLLEN(kExecuteRows)), SQL_IS_INTEGER);
}

void AdoConnection::endExecute()
{
    if (m_dbc && m_cursorFetch > 1)
        SQLSetConnectAttr(
            static_cast<SQLHDBC>(m_dbc), kPgFetch, reinterpret_cast<SQLPOINTER>(SQLLEN(m_cursorFetch)), SQL_IS_INTEGER);
}

// A fresh command is built for each call and inherits the connection's command timeout.
// shared_from_this requires the connection to be owned by a shared pointer.
AdoRecordsetPtr AdoConnection::Execute(const QString &commandText, long *recordsAffected, long)
{
    checkOpen();
    AdoCommandPtr cmd = AdoCommand::create();
    cmd->setActiveConnection(shared_from_this());
    cmd->setCommandText(commandText);
    cmd->setCommandTimeout(m_commandTimeout);
    return cmd->Execute(recordsAffected);
}

long AdoConnection::BeginTrans()
{
    ++m_activity;
    checkOpen();
    // Nesting is refused, so BeginTrans always returns level 1 when it succeeds.
    if (m_inTransaction)
        AdoOdbc::raise(static_cast<qint32>(0x8004D013u),
            QStringLiteral("Only one transaction can be active on this session."), AdoOdbc::providerSource());
    // With autocommit already off, the driver is in a transaction anyway and only the flag
    // changes.
    if (m_autoCommit)
        AdoOdbc::check(SQLSetConnectAttr(static_cast<SQLHDBC>(m_dbc), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, m_dbc, this, QStringLiteral("BeginTrans"));
    m_inTransaction = true;
    return 1;
}

void AdoConnection::CommitTrans()
{
    ++m_activity;
    checkOpen();
    // With autocommit off, a commit is allowed without BeginTrans and ends the implicit
    // transaction.
    if (!m_inTransaction && m_autoCommit)
        AdoOdbc::raise(
            static_cast<qint32>(0x8004D00Eu), QStringLiteral("No transaction is active."), AdoOdbc::providerSource());
    AdoOdbc::check(SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc), SQL_COMMIT), SQL_HANDLE_DBC, m_dbc, this,
        QStringLiteral("CommitTrans"));
    // Autocommit is restored only when it is the connection's setting; the result of that call is
    // not checked.
    if (m_autoCommit)
        SQLSetConnectAttr(
            static_cast<SQLHDBC>(m_dbc), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    m_inTransaction = false;
}

void AdoConnection::RollbackTrans()
{
    ++m_activity;
    checkOpen();
    // Same rule as CommitTrans: an implicit transaction under autocommit off can be rolled back
    // without BeginTrans.
    if (!m_inTransaction && m_autoCommit)
        AdoOdbc::raise(
            static_cast<qint32>(0x8004D00Eu), QStringLiteral("No transaction is active."), AdoOdbc::providerSource());
    AdoOdbc::check(SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc), SQL_ROLLBACK), SQL_HANDLE_DBC, m_dbc, this,
        QStringLiteral("RollbackTrans"));
    if (m_autoCommit)
        SQLSetConnectAttr(
            static_cast<SQLHDBC>(m_dbc), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    m_inTransaction = false;
}

void AdoConnection::setAutoCommit(bool on)
{
    ++m_activity;
    // Inside a transaction, or while closed, only the flag is stored; commit, rollback or Open
    // applies it later.
    if (m_dbc && !m_inTransaction)
        AdoOdbc::check(SQLSetConnectAttr(static_cast<SQLHDBC>(m_dbc), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
            SQL_HANDLE_DBC, m_dbc, this, QStringLiteral("AutoCommit"));
    m_autoCommit = on;
}

void AdoConnection::setIsolationLevel(long level)
{
    ++m_activity;
    if (level == adXactUnspecified)
        return;
    SQLULEN odbc;
    // Each level maps to the first ODBC level whose ADO constant it does not exceed, so any value
    // above adXactRepeatableRead becomes serializable.
    if (level <= adXactReadUncommitted)
        odbc = SQL_TXN_READ_UNCOMMITTED;
    else if (level <= adXactReadCommitted)
        odbc = SQL_TXN_READ_COMMITTED;
    else if (level <= adXactRepeatableRead)
        odbc = SQL_TXN_REPEATABLE_READ;
    else
        odbc = SQL_TXN_SERIALIZABLE;
    // While closed, the level is stored but not sent to any driver.
    if (m_dbc)
        AdoOdbc::check(SQLSetConnectAttr(
                           static_cast<SQLHDBC>(m_dbc), SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(odbc), 0),
            SQL_HANDLE_DBC, m_dbc, this, QStringLiteral("IsolationLevel"));
    m_isolation = level;
}

QString AdoConnection::quoteName(const QString &name) const
{
    return omb::sqlName(name, m_quote);
}

void AdoConnection::loadProperties()
{
    SQLHDBC dbc = static_cast<SQLHDBC>(m_dbc);
    // Properties are rebuilt from scratch on each call and marked read-only; each value reflects
    // what the driver reported at the time of the call.
    m_properties.clear();
    const long r = adPropRead;
    auto text = [&](const char *name, SQLUSMALLINT info) {
        m_properties.set(QString::fromLatin1(name), adBSTR, AdoOdbc::getInfoString(dbc, info), r);
    };
    m_properties.set(QStringLiteral("Provider Name"), adBSTR, QStringLiteral("MSDASQL.DLL"), r);
    m_properties.set(QStringLiteral("Provider Friendly Name"), adBSTR, AdoOdbc::providerSource(), r);
    m_properties.set(QStringLiteral("OLE DB Version"), adBSTR, QStringLiteral("02.70"), r);
    text("DBMS Name", SQL_DBMS_NAME);
    text("DBMS Version", SQL_DBMS_VER);
    text("Server Name", SQL_SERVER_NAME);
    text("Data Source Name", SQL_DATA_SOURCE_NAME);
    text("Current Catalog", SQL_DATABASE_NAME);
    text("User Name", SQL_USER_NAME);
    text("Driver Name", SQL_DRIVER_NAME);
    text("Driver Version", SQL_DRIVER_VER);
    text("Driver ODBC Version", SQL_DRIVER_ODBC_VER);
    text("Catalog Term", SQL_CATALOG_TERM);
    text("Schema Term", SQL_SCHEMA_TERM);
    text("Table Term", SQL_TABLE_TERM);
    text("Procedure Term", SQL_PROCEDURE_TERM);
    text("Identifier Quote Character", SQL_IDENTIFIER_QUOTE_CHAR);
    text("Catalog Separator", SQL_CATALOG_NAME_SEPARATOR);
    // ODBC reports these two capabilities as "Y" or "N" strings, so anything other than "Y" reads
    // as false.
    m_properties.set(QStringLiteral("Read-Only Data Source"), adBoolean,
        AdoOdbc::getInfoString(dbc, SQL_DATA_SOURCE_READ_ONLY) == QLatin1String("Y"), r);
    m_properties.set(QStringLiteral("Multiple Results"), adInteger,
        AdoOdbc::getInfoString(dbc, SQL_MULT_RESULT_SETS) == QLatin1String("Y") ? 1 : 0, r);
    // The last argument of getInfoNumber is the byte width of the info value, 2 for SQLUSMALLINT
    // and 4 for SQLUINTEGER.
    m_properties.set(QStringLiteral("Active Sessions"), adInteger,
        int(AdoOdbc::getInfoNumber(dbc, SQL_MAX_DRIVER_CONNECTIONS, 2)), r);
    m_properties.set(
        QStringLiteral("Maximum Row Size"), adInteger, int(AdoOdbc::getInfoNumber(dbc, SQL_MAX_ROW_SIZE, 4)), r);
    m_properties.set(QStringLiteral("Isolation Levels"), adInteger,
        int(AdoOdbc::getInfoNumber(dbc, SQL_TXN_ISOLATION_OPTION, 4)), r);
    // The string without its password: properties are shown in windows.
    m_properties.set(QStringLiteral("Extended Properties"), adBSTR,
        odbcConnectionString(m_provider, m_connectionString, QString(), QString(), true), r);
}
