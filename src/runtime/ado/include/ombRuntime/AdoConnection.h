#pragma once
#include <ombRuntime/AdoErrors.h>
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/RunningStatements.h>
#include <ombRuntime/RuntimeExport.h>

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class AdoServerCursor;

// ADO's Connection over the ODBC driver manager.
//
// Open takes ADO connection strings ("Provider=MSDASQL;DSN=..;UID=..;PWD=..;"),
// plain ODBC strings ("DSN=..;UID=..;PWD=.." or "Driver={..};...") and the Jet
// strings of the local work database ("Provider=Microsoft.Jet.OLEDB.4.0;Data
// Source=<file>", or Provider set to the Jet name and "Data Source=<file>"),
// which open that file as a SQLite database through the SQLite ODBC driver
// (without creating it: AdoxCatalog::Create does that).
//
// So that a server cursor holds only one block of rows, the connection asks the
// SQLite driver for StepAPI=1 and the PostgreSQL driver for UseDeclareFetch=1
// with Fetch=250 when neither the connection string nor the data source says
// otherwise for these keys.
//
// Failures raise OmbError with the provider's number and first description and
// leave every diagnostic in Errors; successes with information (server notices)
// only record their messages in Errors.
class OMB_RUNTIME_EXPORT AdoConnection : public std::enable_shared_from_this<AdoConnection>
{
public:
    AdoConnection();
    ~AdoConnection();
    AdoConnection(const AdoConnection &) = delete;
    AdoConnection &operator=(const AdoConnection &) = delete;
    static AdoConnectionPtr create() { return std::make_shared<AdoConnection>(); }

    const QString &Provider() const { return m_provider; }
    void setProvider(const QString &provider);
    // The connection string as given (the password is kept in memory only).
    const QString &ConnectionString() const { return m_connectionString; }
    void setConnectionString(const QString &text) { m_connectionString = text; }
    long ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(long seconds) { m_connectionTimeout = seconds; }
    long CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(long seconds) { m_commandTimeout = seconds; }
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location) { m_cursorLocation = location; }

    void Open(const QString &connectionString = QString(), const QString &userId = QString(),
        const QString &password = QString(), long options = -1);
    void Close();
    int State() const;

    // Runs text; returns the rows as an open recordset when it has any, else a closed one.
    AdoRecordsetPtr Execute(const QString &commandText, long *recordsAffected = nullptr, long options = -1);

    // Returns the nesting level (1).
    long BeginTrans();
    // Commit and rollback end the transaction that BeginTrans began, or, with
    // autocommit off, the one the driver keeps open.
    void CommitTrans();
    void RollbackTrans();
    // The driver's autocommit attribute: on (the default), every statement is
    // its own unit of work; off, work stays open until CommitTrans or
    // RollbackTrans. Kept across Close and Open.
    bool AutoCommit() const { return m_autoCommit; }
    void setAutoCommit(bool on);
    // ADO values (256 read uncommitted, 4096 read committed / cursor stability,
    // 65536 repeatable read, 1048576 serializable), applied to the driver at once.
    long IsolationLevel() const { return m_isolation; }
    void setIsolationLevel(long level);

    // Schema rowsets with OLE DB column names, from the ODBC catalog functions.
    // restrictions: by position; an invalid QVariant or empty text places no condition.
    AdoRecordsetPtr OpenSchema(int schema, const QList<QVariant> &restrictions = {});

    AdoErrors &Errors() { return m_errors; }
    AdoProperties &Properties() { return m_properties; }

    // --- for the ADO stand-in
    void *handle() const { return m_dbc; }
    bool isSqlite() const { return m_sqlite; }
    // How ending the program ends a later fetch of this connection's statements.
    const std::shared_ptr<const RunningStatements::FetchCancel> &fetchCancel() const { return m_fetchCancel; }
    // The local work database: the SQLite file that stands in for the Jet one,
    // whose types keep Jet's meaning (its INTEGER a 32-bit Long).
    bool isLocalDatabase() const { return m_localDatabase; }
    // psqlODBC reading through a cursor (UseDeclareFetch=1) brings its whole
    // Fetch block of rows with the execute, and reads its Fetch setting again
    // for every later block. A block of long values (100 rows of 1 MB) then
    // holds the first rows back for seconds. Between these two calls the
    // execute brings two rows (the first, and the one that tells whether more
    // follow); later blocks are the connection's own. No-ops on other drivers
    // and without a cursor.
    void beginExecute();
    void endExecute();
    void registerCursor(AdoServerCursor *cursor);
    void unregisterCursor(AdoServerCursor *cursor);
    // An ODBC statement handle on this connection; raises when closed.
    void *allocStatement();
    // Before a statement is sent: raises, with the reason in Errors, when the
    // program cannot serve it (omb::unservedStatement: PostgreSQL's COPY of
    // the client's own rows, which would leave the driver waiting for good).
    void refuseUnserved(const QString &sql);
    // The text, translated to an ODBC connection string (for tests and logs the
    // password is masked when mask is true).
    static QString odbcConnectionString(const QString &provider, const QString &connectionString, const QString &userId,
        const QString &password, bool mask = false);
    // Quotes an identifier or a dotted name for SQL the stand-in writes itself.
    QString quoteName(const QString &name) const;
    // PostgreSQL through psqlODBC: whether the server reads a '...' literal
    // with backslash escapes now (its standard_conforming_strings off), as the
    // driver keeps the setting from what the server reports of each change;
    // asked of the driver alone, without a round trip. Nothing on other
    // drivers, or when closed.
    std::optional<bool> backslashEscapes() const;
    // The same as it was when the connection opened: the session's own
    // setting, which a RESET returns to.
    std::optional<bool> backslashEscapesAtOpen() const { return m_escapesAtOpen; }

private:
    void loadProperties();
    void checkOpen() const;

    QString m_provider = QStringLiteral("MSDASQL");
    QString m_connectionString;
    long m_connectionTimeout = 15;
    long m_commandTimeout = 30;
    int m_cursorLocation = adUseServer;
    long m_isolation = adXactReadCommitted;
    void *m_dbc = nullptr;
    bool m_inTransaction = false;
    bool m_autoCommit = true;
    bool m_sqlite = false;
    bool m_psqlodbc = false;
    std::optional<bool> m_escapesAtOpen;
    std::shared_ptr<const RunningStatements::FetchCancel> m_fetchCancel;
    bool m_localDatabase = false;
    // psqlODBC's Fetch when it reads through a cursor, else 0.
    int m_cursorFetch = 0;
    QString m_quote = QStringLiteral("\"");
    AdoErrors m_errors;
    AdoProperties m_properties;
    std::vector<AdoServerCursor *> m_cursors;
    // Bumped by every statement handle, transaction call, Open and Close: rows
    // one schema rowset read are reused by the next only while it is unchanged.
    quint64 m_activity = 1;
    // The primary key rows the last indexes rowset read, for a primary keys
    // rowset of the same table opened right after it.
    struct PrimaryKeyMemo
    {
        quint64 activity = 0;
        QByteArray table;
        QList<QList<QVariant>> rows;
        QElapsedTimer age;
    };
    PrimaryKeyMemo m_primaryKeyMemo;
};
