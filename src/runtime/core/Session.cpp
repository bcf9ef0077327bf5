/*
 * Holds the program's shared database state: the main, local and ODBC connections, server details,
 * catalog separator, host job, AS400 mode and options. Each setter stores its value and emits a
 * change signal. instance() returns the Session most recently given to install(), or a
 * function-local static when none is installed.
 */
#include <ombRuntime/Session.h>

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

namespace {
// The Session set by install(). When it is null, instance() uses its own static Session.
Session *g_current = nullptr;
}

Session::Session() = default;

// The ODBC classes live in a library built on this one: their destructors are
// reached through the deleters their shared pointers were made with.
Session::~Session()
{
    // Only the installed session clears the pointer. Destroying any other Session leaves the
    // installed one in place.
    if (g_current == this)
        g_current = nullptr;
}

Session &Session::instance()
{
    if (g_current)
        return *g_current;
    static Session programSession;
    return programSession;
}

Session *Session::install(Session *session)
{
    // Returns the previous session so the caller can restore it. Passing nullptr goes back to the
    // program-wide static.
    Session *previous = g_current;
    g_current = session;
    return previous;
}

void Session::setMainConnection(std::shared_ptr<AdoConnection> connection)
{
    m_mainConnection = std::move(connection);
    emit connectionChanged();
}

void Session::setLocalConnection(std::shared_ptr<AdoConnection> connection)
{
    m_localConnection = std::move(connection);
    emit connectionChanged();
}

void Session::setOdbcConnection(std::shared_ptr<odbcenv> environment, std::shared_ptr<odbccon> connection)
{
    // The environment and the connection are replaced together and signalled once.
    m_odbcEnvironment = std::move(environment);
    m_mainOdbcConnection = std::move(connection);
    emit connectionChanged();
}

void Session::setAS400SpecificMode(bool on)
{
    // Only a real change emits modeChanged. The other setters signal even when the value is
    // unchanged.
    if (m_as400Mode == on)
        return;
    m_as400Mode = on;
    emit modeChanged();
}

void Session::setServer(const QString &serverName, const QString &dbmsVersion)
{
    m_serverName = serverName;
    m_dbmsVersion = dbmsVersion;
    emit serverChanged();
}

void Session::setCatalogSeparator(const QString &separator)
{
    m_catalogSeparator = separator;
    emit serverChanged();
}

void Session::setJob(const HostJob &job)
{
    m_job = job;
    emit serverChanged();
}

void Session::setOptions(const SessionOptions &options)
{
    m_options = options;
    emit optionsChanged();
}
