#include <ombRuntime/RunningStatements.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace RunningStatements {

namespace {

struct Running
{
    void *statement;
    // How a fetch is ended; nothing for an execute.
    std::shared_ptr<const FetchCancel> fetchCancel;
    // An execute or a first fetch: SQLCancel (besides fetchCancel, where there is one).
    bool statementCancel;
};

struct Registry
{
    std::mutex mutex;
    // Told when a statement starts and when cancelling stops.
    std::condition_variable changed;
    std::vector<Running> statements;
    bool cancelling = false;
};

Registry &registry()
{
    static Registry r;
    return r;
}

void enter(void *statement, std::shared_ptr<const FetchCancel> fetchCancel, bool statementCancel)
{
    Registry &r = registry();
    {
        const std::lock_guard lock(r.mutex);
        r.statements.push_back({ statement, std::move(fetchCancel), statementCancel });
    }
    r.changed.notify_all();
}

void leave(void *statement)
{
    // Waits for a cancel in progress, which holds the lock: the handle may be
    // freed next, and the statement's connection may run another statement,
    // which no cancel meant for this one may reach.
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    const auto it = std::find_if(
        r.statements.begin(), r.statements.end(), [statement](const Running &s) { return s.statement == statement; });
    if (it != r.statements.end())
        r.statements.erase(it);
}

// The standard way: ODBC defines SQLCancel for a function running on the
// statement in another thread.
class CancelStatement : public FetchCancel
{
public:
    void cancel(void *statement) const override { SQLCancel(static_cast<SQLHSTMT>(statement)); }
};

// psqlODBC: a connection of its own asks the server to cancel what the
// statement's backend runs. The backend ignores a cancel that comes while it
// waits for its next command, and the fetch's guard is not let go (so no
// next statement starts on the connection) until the request has been made.
class CancelBackend : public FetchCancel
{
public:
    CancelBackend(std::string connectionString, long backend)
        : m_connectionString(std::move(connectionString))
        , m_backend(backend)
    {
    }
    void cancel(void *) const override
    {
        SQLHENV env = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
            return;
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLHDBC dbc = SQL_NULL_HDBC;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
            // The program is ending: a server that does not answer soon is not waited for.
            SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(2)), 0);
            std::string text = m_connectionString;
            if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()),
                    SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
                SQLHSTMT stmt = SQL_NULL_HSTMT;
                if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
                    std::string sql = "SELECT pg_cancel_backend(" + std::to_string(m_backend) + ")";
                    SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(sql.data()), SQLINTEGER(sql.size()));
                    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
                }
                SQLDisconnect(dbc);
            }
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

private:
    std::string m_connectionString;
    long m_backend;
};

std::string driverName(SQLHDBC dbc)
{
    SQLCHAR name[256] = { 0 };
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DRIVER_NAME, name, SQLSMALLINT(sizeof name), &length)))
        return {};
    std::string text(reinterpret_cast<const char *>(name));
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The server process that runs the connection's statements; 0 when not read.
long backendOf(SQLHDBC dbc)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)))
        return 0;
    SQLINTEGER pid = 0;
    SQLLEN indicator = 0;
    static char sql[] = "SELECT pg_backend_pid()";
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(sql), SQL_NTS)) || !SQL_SUCCEEDED(SQLFetch(stmt))
        || !SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SLONG, &pid, 0, &indicator)) || indicator == SQL_NULL_DATA)
        pid = 0;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return long(pid);
}

// Apart from the registry's lock: every fetch reads it, on any thread.
std::atomic<bool> stopped { false };

} // namespace

FetchCancel::~FetchCancel() = default;

std::shared_ptr<const FetchCancel> fetchCancelFor(void *connection, const std::string &connectionString)
{
    const auto dbc = static_cast<SQLHDBC>(connection);
    const std::string driver = driverName(dbc);
    if (driver.find("sqlite") != std::string::npos)
        return nullptr;
    if (driver.find("psqlodbc") != std::string::npos) {
        const long backend = backendOf(dbc);
        if (backend <= 0)
            return nullptr;
        return std::make_shared<CancelBackend>(connectionString, backend);
    }
    return std::make_shared<CancelStatement>();
}

Guard::Guard(void *statement)
    : m_statement(statement)
{
    enter(statement, nullptr, true);
}

Guard::~Guard()
{
    leave(m_statement);
}

FetchGuard::FetchGuard(void *statement, std::shared_ptr<const FetchCancel> fetchCancel)
    : m_statement(statement)
    , m_registered(fetchCancel != nullptr)
{
    if (m_registered)
        enter(statement, std::move(fetchCancel), false);
}

FetchGuard::~FetchGuard()
{
    if (m_registered)
        leave(m_statement);
}

FirstFetchGuard::FirstFetchGuard(void *statement, std::shared_ptr<const FetchCancel> fetchCancel)
    : m_statement(statement)
{
    enter(statement, std::move(fetchCancel), true);
}

FirstFetchGuard::~FirstFetchGuard()
{
    leave(m_statement);
}

void beginCancelling()
{
    Registry &r = registry();
    const std::lock_guard lock(r.mutex);
    r.cancelling = true;
    stopped.store(true);
}

void cancelWhileCancelling()
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    while (r.cancelling) {
        for (const Running &s : r.statements) {
            if (s.statementCancel)
                SQLCancel(static_cast<SQLHSTMT>(s.statement));
            if (s.fetchCancel)
                s.fetchCancel->cancel(s.statement);
        }
        const std::size_t cancelled = r.statements.size();
        // Woken by a statement that starts; a running one is cancelled again
        // after a while, in case the cancel came before its call began.
        r.changed.wait_for(lock, std::chrono::milliseconds(250),
            [&r, &cancelled] { return !r.cancelling || r.statements.size() > cancelled; });
    }
}

void stopCancelling()
{
    Registry &r = registry();
    {
        const std::lock_guard lock(r.mutex);
        r.cancelling = false;
    }
    r.changed.notify_all();
}

bool readingStopped()
{
    return stopped.load(std::memory_order_relaxed);
}

void allowReading()
{
    stopped.store(false);
}

const char *stoppedText()
{
    return "The program is ending: no more rows are read.";
}

bool waitUntilRunning(std::chrono::milliseconds limit)
{
    Registry &r = registry();
    std::unique_lock lock(r.mutex);
    return r.changed.wait_for(lock, limit, [&r] { return !r.statements.empty(); });
}

} // namespace RunningStatements
