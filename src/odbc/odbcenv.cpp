/*
 * Owns the ODBC environment handle that connections allocate from, set to ODBC 3 behaviour,
 * together with a map of the connections registered in it, keyed by handleKey. Sql_End disconnects
 * every registered connection before freeing the handle, and the destructor calls it.
 */
#include <ombODBC400/odbcenv.h>

#include <ombODBC400/OdbcDiag.h>
#include <ombODBC400/odbccon.h>
#include <ombODBC400/odbcmodules.h>

#include <sqlext.h>

using namespace odbcmodules;
using namespace ombodbc::detail;

odbcenv::~odbcenv()
{
    Sql_End();
}

// Gives the handle address as decimal text; the same key names connections here and statements
// within a connection.
QString odbcenv::handleKey(const void *handle)
{
    return QString::number(quintptr(handle));
}

void odbcenv::push()
{
    PushHourglass();
}

void odbcenv::pop()
{
    PopHourglass();
}

bool odbcenv::Sql_Init()
{
    if (m_handle)
        Sql_End();
    SQLHENV h = SQL_NULL_HENV;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h);
    if (!SqlOK(rc))
        return false;
    // ODBC 3 behaviour: bulk operations and the statement attributes need it.
    // The classes still speak the ODBC 2 date and time codes to their callers.
    rc = SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SqlOK(rc)) {
        SQLFreeHandle(SQL_HANDLE_ENV, h);
        return false;
    }
    m_handle = h;
    m_diagNext = 1;
    return true;
}

bool odbcenv::Sql_End()
{
    if (!m_handle)
        return true;
    // Disconnect removes each connection from the map, so the loop walks a copy.
    const auto snapshot = ODBC_Connections.values();
    for (const auto &c : snapshot)
        c->Disconnect();
    const SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_ENV, m_handle);
    m_diagNext = 1;
    // On a failed free the handle is kept, so a later Sql_End can try again.
    if (!SqlOK(rc))
        return false;
    m_handle = nullptr;
    return true;
}

int odbcenv::Errd()
{
    const OdbcDiag::Record r = OdbcDiag::read(SQL_HANDLE_ENV, m_handle, m_diagNext);
    showMessage(OdbcDiag::messageText(r));
    return r.native;
}
