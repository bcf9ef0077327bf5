#pragma once
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/RuntimeExport.h>

#include <QString>

#include <memory>

// ADO's Command: text, time limit, parameters, execution on a connection.
// Execute returns an open recordset (server cursor, CacheSize 1) when the
// statement returns rows, a closed one otherwise; recordsAffected receives the
// driver's row count (-1 for a row-returning statement).
//
// The provider property "Force no command preparation when executing a
// parameterized command" set True runs a command with parameters directly
// (SQLExecDirect) even when Prepared is set; "Force no parameter rebinding when
// executing a command" is accepted and kept, as every execution binds
// parameters afresh anyway.
class OMB_RUNTIME_EXPORT AdoCommand : public std::enable_shared_from_this<AdoCommand>
{
public:
    AdoCommand();
    ~AdoCommand();
    static AdoCommandPtr create() { return std::make_shared<AdoCommand>(); }

    AdoConnectionPtr ActiveConnection() const { return m_connection; }
    void setActiveConnection(const AdoConnectionPtr &connection);
    const QString &CommandText() const { return m_text; }
    void setCommandText(const QString &text);
    // seconds, 0 = no limit; a new command takes the connection's CommandTimeout
    long CommandTimeout() const { return m_timeout; }
    void setCommandTimeout(long seconds) { m_timeout = seconds; }
    int CommandType() const { return m_commandType; }
    void setCommandType(int type) { m_commandType = type; }
    bool Prepared() const { return m_prepared; }
    void setPrepared(bool prepared) { m_prepared = prepared; }
    const QString &Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int State() const { return m_executing ? adStateExecuting : adStateClosed; }

    AdoParameters &Parameters() { return m_parameters; }
    AdoParameterPtr CreateParameter(const QString &name = QString(), int type = adEmpty, int direction = adParamInput,
        long size = 0, const QVariant &value = QVariant()) const;
    AdoProperties &Properties() { return m_properties; }

    // parameters, when given, replace the values of the collection by position.
    AdoRecordsetPtr Execute(
        long *recordsAffected = nullptr, const QList<QVariant> &parameters = {}, int options = adCmdUnspecified);
    // Cancels a running execution of this command (from another event handler).
    void Cancel();

    // For the ADO stand-in: the SQL the command runs (a table name becomes a SELECT).
    QString effectiveSql() const;
    // Whether an execution prepares the statement first (SQLPrepare, then SQLExecute).
    bool prepares() const;

private:
    friend class AdoParameters;
    friend class AdoRecordset;
    AdoConnection &connection() const;
    // Executes and hands the statement over to a cursor when it returns rows.
    std::unique_ptr<class AdoServerCursor> run(long *recordsAffected, int cursorType, int lockType);

    AdoConnectionPtr m_connection;
    QString m_text;
    QString m_name;
    long m_timeout = 30;
    int m_commandType = adCmdUnknown;
    bool m_prepared = false;
    bool m_executing = false;
    void *m_runningStmt = nullptr;
    AdoParameters m_parameters;
    AdoProperties m_properties;
};
