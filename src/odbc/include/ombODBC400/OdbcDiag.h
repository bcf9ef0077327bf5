#pragma once
#include <QString>
#include <QVariantList>

#include <sql.h>

// One diagnostic read. Each record of a handle is handed out once: the caller
// keeps the number of the next record per handle and resets it to 1 whenever
// it makes a new ODBC call on that handle.
namespace ombodbc::detail::OdbcDiag {

struct Record
{
    int rc = 0; // return code of the diagnostic call
    int native = -1; // driver's native error; -1 when the call did not succeed
    QString state; // SQLSTATE
    QString message;

    QVariantList toList() const;
};

Record read(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT &next);
// The fixed record of an object without a handle.
Record inactive();
// "SQL error. Code = ..." or "Error return ... during call to SQLERROR."
QString messageText(const Record &r);

} // namespace ombodbc::detail::OdbcDiag
