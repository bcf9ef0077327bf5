#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Plain ODBC access for test set-up and checks, independent of the code under test.
class OdbcExec
{
public:
    explicit OdbcExec(const QString &connectionString);
    ~OdbcExec();
    OdbcExec(const OdbcExec &) = delete;
    OdbcExec &operator=(const OdbcExec &) = delete;

    bool connected() const { return m_dbc != nullptr; }
    const QString &lastError() const { return m_lastError; }

    // Runs each statement in turn; false (with lastError) at the first failure.
    bool exec(const QString &sql);
    bool execAll(const QStringList &statements);
    // All rows of a query as text; NULL becomes an invalid QVariant.
    QList<QList<QVariant>> query(const QString &sql);
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &sql);
    // The schemas the driver's catalog call lists to this connection's user.
    QStringList schemas();

private:
    void *m_env = nullptr;
    void *m_dbc = nullptr;
    QString m_lastError;
    void recordError(short handleType, void *handle);
};

// The SQLSTATE of an error as OdbcExec words it: "[SQLSTATE] text".
inline QString stateOf(const QString &error)
{
    return error.mid(1, 5);
}

// The name the driver gives column (from 1) of a statement's result.
QString odbcColumnName(void *stmt, int column);

// The values of the row a statement has fetched, columns 1 to count, as text
// (up to 511 bytes each); NULL as nullText.
QStringList odbcRowValues(void *stmt, int count, const QString &nullText);

// "[SQLSTATE] text" of the first diagnostic record of an ODBC handle (of
// type SQL_HANDLE_ENV, _DBC or _STMT), or "[?????] no diagnostics".
QString odbcDiagnostics(short handleType, void *handle);

// Runs work on a statement of a connection of its own, which shares nothing
// with any other, with autocommit on (the driver's default) or off; false when
// the driver refused the connection (work not run), its diagnostics in
// *refused. The handles are the ODBC connection's and statement's.
bool onFreshOdbcConnection(const QString &connectionString, bool autocommit,
    const std::function<void(void *dbc, void *stmt)> &work, QString *refused = nullptr);
