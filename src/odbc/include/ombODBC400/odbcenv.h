#pragma once
#include <ombODBC400/OdbcExport.h>

#include <QMap>
#include <QString>

#include <sql.h>

#include <memory>

class odbccon;

// The ODBC environment of the program and the connections opened under it.
// Create with std::make_shared: connections keep a reference back to it.
class OMB_ODBC_EXPORT odbcenv : public std::enable_shared_from_this<odbcenv>
{
public:
    odbcenv() = default;
    ~odbcenv();
    odbcenv(const odbcenv &) = delete;
    odbcenv &operator=(const odbcenv &) = delete;

    static std::shared_ptr<odbcenv> create() { return std::make_shared<odbcenv>(); }

    // The open connections, keyed by the decimal text of their handle.
    QMap<QString, std::shared_ptr<odbccon>> ODBC_Connections;

    SQLHENV HANDLE() const { return m_handle; }
    void push();
    void pop();
    bool Sql_Init();
    bool Sql_End();
    // Shows the environment's next diagnostic through the message hook; returns
    // the native error (-1 when there is none).
    int Errd();

    // The key under which a handle is registered.
    static QString handleKey(const void *handle);

private:
    SQLHENV m_handle = nullptr;
    SQLSMALLINT m_diagNext = 1;
};
