// ADO's NextRecordset: the results after a statement's first.
#include <ombRuntime/AdoRecordset.h>

#include "AdoOdbc.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoConnection.h>

bool AdoRecordset::hasNextRecordset() const
{
    // A following result is looked for first on the server cursor, then on the holder kept for
    // later results.
    return (m_server && m_server->hasFollowing()) || (m_following && m_following->hasFollowing());
}

AdoRecordsetPtr AdoRecordset::NextRecordset(long *recordsAffected)
{
    // Set before any early return, so the caller always gets -1 when no recordset comes back.
    if (recordsAffected)
        *recordsAffected = -1;
    // A reference to the member itself, so that the release and reset below act on the holder
    // chosen.
    std::unique_ptr<AdoServerCursor> &holder = m_following ? m_following : m_server;
    if (!holder || !holder->isLive())
        return nullptr;
    // A server cursor whose rows are not all read gives them up here, as ADO's does.
    if (!holder->hasFollowing() && !holder->moveToNextResult())
        return nullptr;
    const std::shared_ptr<AdoParameterBuffers> params = holder->parameters();
    // From here this function owns the statement handle.
    const SQLHSTMT stmt = holder->release();
    // Only the following holder is dropped; a released m_server stays in place.
    if (&holder == &m_following)
        m_following.reset();

    AdoRecordsetPtr next = AdoRecordset::create();
    next->m_cacheSize = m_cacheSize;
    next->m_cursorLocation = m_cursorLocation;
    next->m_cursorType = m_cursorType;
    next->m_lockType = adLockReadOnly;
    next->m_fetchThread = m_fetchThread;
    next->m_keepNextResults = m_keepNextResults;
    next->m_connection = m_connection;
    next->m_command = m_command;
    next->m_source = m_source;
    std::unique_ptr<AdoServerCursor> cursor;
    try {
        cursor = std::make_unique<AdoServerCursor>(m_connection, stmt, params);
    } catch (...) {
        // The cursor never took the handle, so it is freed here before the error goes on.
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        throw;
    }
    next->openFromStatement(std::move(cursor), m_cursorLocation == adUseClient);
    return next;
}
