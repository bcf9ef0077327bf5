/*
 * Holds one ODBC connection handle together with the environment it was allocated under, the data
 * source, user and password it logged in with, and the statements registered on it. The class
 * derives from enable_shared_from_this, so a shared pointer has to own it before any member that
 * hands out a reference to itself runs. Public operations answer with a bool, next to the return
 * code in result() and the settable error number VBerr(); statements join through AddStmt and
 * leave through DropStmt or Kill_Statements.
 */
#pragma once
#include <ombODBC400/OdbcExport.h>

#include <QList>
#include <QMap>
#include <QString>

#include <ombODBC400/OdbcDiag.h>
#include <ombRuntime/RunningStatements.h>

#include <sql.h>

#include <array>
#include <cstdint>
#include <memory>

// Only declared: this header holds both through shared pointers, which accept an incomplete type.
class odbcenv;
class odbcstmt;

// One connection to an ODBC data source under an odbcenv. Create with
// std::make_shared: the environment and the statements hold references to it.
class OMB_ODBC_EXPORT odbccon : public std::enable_shared_from_this<odbccon>
{
public:
    odbccon();
    ~odbccon();
    odbccon(const odbccon &) = delete;
    odbccon &operator=(const odbccon &) = delete;

    // Ownership by a shared pointer is what shared_from_this needs; an odbccon on the stack or
    // behind a raw new has no owner for it to find.
    static std::shared_ptr<odbccon> create() { return std::make_shared<odbccon>(); }

    bool Connect(const std::shared_ptr<odbcenv> &e, const QString &db, const QString &Usr, const QString &pw);
    bool DriverConnect(const std::shared_ptr<odbcenv> &e, void *hWind, const QString &ConnectionString,
        int ConnectOption = 0 /* SQL_DRIVER_NOPROMPT */);
    // The untrapped body of DriverConnect: a failure raises into the caller.
    void DriverConnect_XX(const std::shared_ptr<odbcenv> &e, void *hWind, const QString &ConnectionString,
        int ConnectOption = 0 /* SQL_DRIVER_NOPROMPT */);
    bool DrvConnect(const std::shared_ptr<odbcenv> &e, void *hWind, const QString &DRV, const QString &db,
        const QString &Usr, const QString &pwd);
    bool Disconnect();
    bool Commit();
    bool Rollback();
    bool SetOption(int o, std::int32_t v);
    bool SetACOn();
    bool SetACOff();
    bool SIL(int opt);
    int GetFunction(int f);
    bool ParmArrayRowCounts();
    bool ParmArraySelects();

    void AddStmt(const std::shared_ptr<odbcstmt> &S);
    bool DropStmt(SQLHSTMT H);
    void Kill_Statements();
    int statementCount() const { return int(m_statements.size()); }

    int Errd();
    int Errnum();

    SQLHDBC HANDLE() const { return m_handle; }
    bool Free() const { return m_handle == nullptr; }
    bool OK() const;
    int result() const { return m_result; }
    const std::shared_ptr<odbcenv> &Env() const { return m_env; }
    const QString &Dbn() const { return m_dbn; }
    const QString &uid() const { return m_uid; }
    const QString &Pswd() const { return m_pswd; }
    // How ending the program ends a later fetch of this connection's statements.
    const std::shared_ptr<const RunningStatements::FetchCancel> &fetchCancel() const { return m_fetchCancel; }
    std::int32_t VBerr() const { return m_vberr; }
    void setVBerr(std::int32_t v) { m_vberr = v; }

    // A connection string value, braced when it holds a separator.
    static QString connectionStringValue(const QString &value);

private:
    void connectBody(const std::shared_ptr<odbcenv> &e, const QString &db, const QString &Usr, const QString &pw);
    void driverConnectBody(
        const std::shared_ptr<odbcenv> &e, const QString &connectionString, int option, int allocCode, int connectCode);
    SQLHDBC allocate(const std::shared_ptr<odbcenv> &e, int failCode);
    void failConnect(SQLHDBC h, int code);
    void registerIn(const std::shared_ptr<odbcenv> &e, SQLHDBC h);
    void disconnectBody();
    void endTran(SQLSMALLINT type, int code);
    void setOptionBody(int o, std::int32_t v);
    bool infoIsBatch(SQLUSMALLINT infoType);
    ombodbc::detail::OdbcDiag::Record readDiag();
    int track(int rc);

    SQLHDBC m_handle = nullptr;
    std::shared_ptr<odbcenv> m_env;
    QString m_dbn;
    QString m_uid;
    QString m_pswd;
    std::int32_t m_vberr = 0;
    int m_result = 0;
    // The shared pointers keep each registered statement alive while it stays in this map,
    // whatever the caller still holds.
    QMap<QString, std::shared_ptr<odbcstmt>> m_statements;
    std::array<SQLUSMALLINT, 101> m_functions {};
    std::array<std::int32_t, 5> m_isolation {};
    // The next diagnostic record OdbcDiag::read hands out for the connection handle; it has to go
    // back to 1 with each new ODBC call, or the records of an older call are read.
    SQLSMALLINT m_diagNext = 1;
    // Diagnostics of a failed connect, whose handle is already freed.
    QList<ombodbc::detail::OdbcDiag::Record> m_connectDiag;
    // Held as const: statements can read how a fetch is to be cancelled but cannot change it.
    std::shared_ptr<const RunningStatements::FetchCancel> m_fetchCancel;
};
