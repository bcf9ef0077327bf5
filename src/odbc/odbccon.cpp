/*
 * Wraps one ODBC connection handle: it allocates the handle, connects by DSN or by connection
 * string, ends transactions, sets connection attributes and asks the driver about its
 * capabilities. Each driver call goes through track, which stores the return code that OK reports
 * and restarts diagnostic reading at record 1. A successful connect registers the object in its
 * environment's connection map under its handle key, and the environment's shared_ptr keeps it
 * alive until disconnect removes that entry. Statements join m_statements through AddStmt and are
 * killed on disconnect. Public methods run a throwing body inside odbcTrapped with m_vberr and
 * return its bool.
 */
#include <ombODBC400/odbccon.h>

#include "OdbcTrap.h"
#include <ombODBC400/odbcenv.h>
#include <ombODBC400/odbcmodules.h>
#include <ombODBC400/odbcstmt.h>

#include <sqlext.h>

using namespace odbcmodules;
using namespace ombodbc::detail;

namespace {

// Encodes as UTF-8, not a local code page; the driver gets these bytes with their byte count as
// the length.
QByteArray ansi(const QString &s)
{
    return s.toUtf8();
}

// The pointer aims into bytes, so the QByteArray must outlive the driver call that uses it.
SQLCHAR *text(QByteArray &bytes)
{
    return reinterpret_cast<SQLCHAR *>(bytes.data());
}

} // namespace

// SIL indexes this table: 0 read committed, 1 serializable, 2 read uncommitted, 3 repeatable read,
// 4 the versioning level.
odbccon::odbccon()
{
    m_isolation = { SQL_TXN_READ_COMMITTED, SQL_TXN_SERIALIZABLE, SQL_TXN_READ_UNCOMMITTED, SQL_TXN_REPEATABLE_READ,
        16 /* versioning */ };
}

odbccon::~odbccon() = default;

bool odbccon::OK() const
{
    return SqlOK(m_result);
}

// Every driver call passes through here, so OK and the diagnostic readers see the latest call's
// result, with diagnostics starting again at record 1.
int odbccon::track(int rc)
{
    m_result = rc;
    m_diagNext = 1;
    return rc;
}

// Puts a value in braces when it has leading or trailing white space or any of ; { } =, and
// doubles each closing brace: "abc" stays as it is, "a;b}" becomes "{a;b}}}".
QString odbccon::connectionStringValue(const QString &value)
{
    static const QString special = QStringLiteral(";{}=");
    bool needsBraces = value != value.trimmed();
    for (const QChar c : value)
        needsBraces = needsBraces || special.contains(c);
    if (!needsBraces)
        return value;
    QString v = value;
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// Drops diagnostics saved from an earlier failed connect and disconnects an open connection before
// allocating a new one; a null environment passes SQL_NULL_HENV, which the driver manager rejects,
// so failCode is raised.
SQLHDBC odbccon::allocate(const std::shared_ptr<odbcenv> &e, int failCode)
{
    m_connectDiag.clear();
    if (!Free())
        Disconnect();
    SQLHDBC h = SQL_NULL_HDBC;
    track(SQLAllocHandle(SQL_HANDLE_DBC, e ? e->HANDLE() : SQL_NULL_HENV, &h));
    if (!SqlOK(m_result))
        RaiseOdbcError(failCode);
    return h;
}

void odbccon::failConnect(SQLHDBC h, int code)
{
    // The handle goes, but what the driver said about the failure stays readable.
    SQLSMALLINT next = 1;
    // At most 16 records are kept, and the loop stops at the first read that does not succeed.
    for (int i = 0; i < 16; ++i) {
        const OdbcDiag::Record r = OdbcDiag::read(SQL_HANDLE_DBC, h, next);
        if (!SqlOK(r.rc))
            break;
        m_connectDiag.append(r);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, h);
    RaiseOdbcError(code);
}

// The environment's map holds a shared_ptr to this connection, so shared_from_this requires the
// object to be owned by a shared_ptr already.
void odbccon::registerIn(const std::shared_ptr<odbcenv> &e, SQLHDBC h)
{
    m_env = e;
    m_handle = h;
    e->ODBC_Connections.insert(odbcenv::handleKey(h), shared_from_this());
}

void odbccon::connectBody(const std::shared_ptr<odbcenv> &e, const QString &db, const QString &Usr, const QString &pw)
{
    // Registration and the saved credentials happen only after SQLConnect succeeds; on failure
    // failConnect frees the handle and raises.
    SQLHDBC h = allocate(e, 11005);
    QByteArray d = ansi(db), u = ansi(Usr), p = ansi(pw);
    track(
        SQLConnect(h, text(d), SQLSMALLINT(d.size()), text(u), SQLSMALLINT(u.size()), text(p), SQLSMALLINT(p.size())));
    if (!SqlOK(m_result))
        failConnect(h, 11007);
    registerIn(e, h);
    m_dbn = db;
    m_uid = Usr;
    m_pswd = pw;
    // The fetch-cancel helper receives the handle and a DSN/UID/PWD connection string equivalent
    // to this connect, with each value quoted by connectionStringValue.
    m_fetchCancel = RunningStatements::fetchCancelFor(h,
        (QStringLiteral("DSN=") + connectionStringValue(db) + QStringLiteral(";UID=") + connectionStringValue(Usr)
            + QStringLiteral(";PWD=") + connectionStringValue(pw) + QLatin1Char(';'))
            .toStdString());
}

bool odbccon::Connect(const std::shared_ptr<odbcenv> &e, const QString &db, const QString &Usr, const QString &pw)
{
    return odbcTrapped(m_vberr, [&] { connectBody(e, db, Usr, pw); });
}

void odbccon::driverConnectBody(
    const std::shared_ptr<odbcenv> &e, const QString &connectionString, int option, int allocCode, int connectCode)
{
    SQLHDBC h = allocate(e, allocCode);
    QByteArray cs = ansi(connectionString);
    // The completed string may carry the password in clear: it is not kept.
    QByteArray completed(2048, '\0');
    SQLSMALLINT completedLength = 0;
    // No window handle is passed, whatever hWind holds.
    track(SQLDriverConnect(h, nullptr, text(cs), SQLSMALLINT(cs.size()), text(completed), SQLSMALLINT(completed.size()),
        &completedLength, SQLUSMALLINT(option)));
    completed.fill('\0');
    if (!SqlOK(m_result))
        failConnect(h, connectCode);
    registerIn(e, h);
    // Unlike Connect, this path leaves m_dbn, m_uid and m_pswd as they were; DrvConnect sets them
    // itself after success.
    m_fetchCancel = RunningStatements::fetchCancelFor(h, cs.toStdString());
}

void odbccon::DriverConnect_XX(
    const std::shared_ptr<odbcenv> &e, void *hWind, const QString &ConnectionString, int ConnectOption)
{
    Q_UNUSED(hWind);
    driverConnectBody(e, ConnectionString, ConnectOption, 11027, 11028);
}

bool odbccon::DriverConnect(
    const std::shared_ptr<odbcenv> &e, void *hWind, const QString &ConnectionString, int ConnectOption)
{
    return odbcTrapped(m_vberr, [&] { DriverConnect_XX(e, hWind, ConnectionString, ConnectOption); });
}

bool odbccon::DrvConnect(const std::shared_ptr<odbcenv> &e, void *hWind, const QString &DRV, const QString &db,
    const QString &Usr, const QString &pwd)
{
    Q_UNUSED(hWind);
    return odbcTrapped(m_vberr, [&] {
        // DRV is sent as the DSN value and db as DB, and SQL_DRIVER_COMPLETE lets the driver fill
        // in what is missing.
        const QString cs = QStringLiteral("DSN=") + connectionStringValue(DRV) + QStringLiteral(";DB=")
            + connectionStringValue(db) + QStringLiteral(";UID=") + connectionStringValue(Usr) + QStringLiteral(";PWD=")
            + connectionStringValue(pwd) + QLatin1Char(';');
        driverConnectBody(e, cs, SQL_DRIVER_COMPLETE, 11027, 11028);
        // Reached only when the connect did not raise.
        m_dbn = db;
        m_uid = Usr;
        m_pswd = pwd;
    });
}

void odbccon::disconnectBody()
{
    // The order matters: the transaction is rolled back and every statement freed before
    // SQLDisconnect, which ODBC refuses while a manual-commit transaction is open.
    m_functions.fill(0);
    Rollback();
    Kill_Statements();
    track(SQLDisconnect(m_handle));
    if (!SqlOK(m_result))
        RaiseOdbcError(11006);
    // A failed free is raised only after all state is cleared, so the object still ends up free.
    const int freeRc = track(SQLFreeHandle(SQL_HANDLE_DBC, m_handle));
    // Keep ourselves alive while the environment lets go of its reference.
    const std::shared_ptr<odbccon> self = shared_from_this();
    if (m_env)
        m_env->ODBC_Connections.remove(odbcenv::handleKey(m_handle));
    m_handle = nullptr;
    m_fetchCancel.reset();
    m_uid.clear();
    m_pswd.clear();
    m_dbn.clear();
    m_env.reset();
    if (!SqlOK(freeRc))
        RaiseOdbcError(11004);
}

bool odbccon::Disconnect()
{
    return odbcTrapped(m_vberr, [&] { disconnectBody(); });
}

void odbccon::endTran(SQLSMALLINT type, int code)
{
    // m_env is set only by registerIn, so without a successful connect this raises before reaching
    // the driver.
    if (!m_env)
        RaiseRuntimeError(91);
    track(SQLEndTran(SQL_HANDLE_DBC, m_handle, type));
    if (!SqlOK(m_result))
        RaiseOdbcError(code);
}

bool odbccon::Commit()
{
    return odbcTrapped(m_vberr, [&] { endTran(SQL_COMMIT, 11021); });
}

bool odbccon::Rollback()
{
    return odbcTrapped(m_vberr, [&] { endTran(SQL_ROLLBACK, 11024); });
}

void odbccon::setOptionBody(int o, std::int32_t v)
{
    // Options whose value is a text pointer cannot travel as a 32-bit number.
    if (o == SQL_OPT_TRACEFILE || o == SQL_TRANSLATE_DLL || o == SQL_CURRENT_QUALIFIER) {
        // Set by hand so that OK reports failure even though no driver call was made.
        m_result = SQL_ERROR;
        RaiseOdbcError(11022);
    }
    // The 32-bit value travels in the pointer argument, as SQL_IS_INTEGER tells the driver.
    track(SQLSetConnectAttr(m_handle, SQLINTEGER(o), reinterpret_cast<SQLPOINTER>(intptr_t(v)), SQL_IS_INTEGER));
    if (!SqlOK(m_result))
        RaiseOdbcError(11022);
}

bool odbccon::SetOption(int o, std::int32_t v)
{
    return odbcTrapped(m_vberr, [&] { setOptionBody(o, v); });
}

bool odbccon::SetACOn()
{
    return SetOption(SQL_AUTOCOMMIT, 1);
}

bool odbccon::SetACOff()
{
    return SetOption(SQL_AUTOCOMMIT, 0);
}

bool odbccon::SIL(int opt)
{
    return odbcTrapped(m_vberr, [&] {
        // Ends any open transaction first, since ODBC requires one to be ended before the
        // isolation level changes.
        Rollback();
        // An index outside the table, such as 5 or -1, fails with SQL_ERROR recorded for OK.
        if (opt < 0 || opt >= int(m_isolation.size())) {
            m_result = SQL_ERROR;
            RaiseOdbcError(11022);
        }
        setOptionBody(SQL_TXN_ISOLATION, m_isolation[size_t(opt)]);
    });
}

int odbccon::GetFunction(int f)
{
    // f must lie in 1..100, and a free connection answers 0; the whole function table is read
    // again on each call.
    if (f < 1 || f > 100 || Free())
        return 0;
    int answer = 0;
    odbcSilent([&] {
        track(SQLGetFunctions(m_handle, SQL_API_ALL_FUNCTIONS, m_functions.data()));
        if (!SqlOK(m_result))
            RaiseOdbcError(11281);
        // If the driver call fails, the raise skips this assignment and 0 is returned.
        answer = m_functions[size_t(f)];
    });
    return answer;
}

bool odbccon::infoIsBatch(SQLUSMALLINT infoType)
{
    SQLUINTEGER value = 0;
    SQLSMALLINT length = 0;
    track(SQLGetInfo(m_handle, infoType, &value, sizeof value, &length));
    // For the two info types asked here, 1 is SQL_PARC_BATCH or SQL_PAS_BATCH; a failed call also
    // answers false.
    return SqlOK(m_result) && value == 1;
}

bool odbccon::ParmArrayRowCounts()
{
    return infoIsBatch(SQL_PARAM_ARRAY_ROW_COUNTS);
}

bool odbccon::ParmArraySelects()
{
    return infoIsBatch(SQL_PARAM_ARRAY_SELECTS);
}

void odbccon::AddStmt(const std::shared_ptr<odbcstmt> &S)
{
    // Statements without a handle are ignored, and a handle already listed raises instead of
    // replacing the entry.
    if (!S || !S->HANDLE())
        return;
    const QString key = odbcenv::handleKey(S->HANDLE());
    if (m_statements.contains(key))
        RaiseRuntimeError(457); // key already associated with an element
    m_statements.insert(key, S);
}

bool odbccon::DropStmt(SQLHSTMT H)
{
    return m_statements.remove(odbcenv::handleKey(H)) > 0;
}

void odbccon::Kill_Statements()
{
    // Kill removes each statement from m_statements through DropStmt, so the loop walks a copy.
    const auto snapshot = m_statements.values();
    for (const auto &s : snapshot)
        s->Kill();
    m_statements.clear();
}

OdbcDiag::Record odbccon::readDiag()
{
    // On a free connection, diagnostics saved by failConnect are handed out first in, first out,
    // one per call, until none remain.
    if (Free()) {
        if (!m_connectDiag.isEmpty())
            return m_connectDiag.takeFirst();
        return OdbcDiag::inactive();
    }
    return OdbcDiag::read(SQL_HANDLE_DBC, m_handle, m_diagNext);
}

int odbccon::Errd()
{
    const OdbcDiag::Record r = readDiag();
    showMessage(OdbcDiag::messageText(r));
    return r.native;
}

int odbccon::Errnum()
{
    return readDiag().native;
}
