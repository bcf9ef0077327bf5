#include <ombODBC400/OdbcDiag.h>

#include "OdbcMemory.h"
#include <ombODBC400/odbcmodules.h>

#include <sqlext.h>

#include <algorithm>
#include <vector>

namespace ombodbc::detail::OdbcDiag {

QVariantList Record::toList() const
{
    return { QVariant::fromValue(std::int16_t(rc)), native, state, message };
}

Record read(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT &next)
{
    std::vector<unsigned char> stateBuf(256);
    std::vector<unsigned char> messageBuf(513);
    odbcmem::fill(stateBuf.data(), 0, qsizetype(stateBuf.size()));
    odbcmem::fill(messageBuf.data(), 0, qsizetype(messageBuf.size()));
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;

    Record r;
    r.rc = SQLGetDiagRec(handleType, handle, next, stateBuf.data(), &native, messageBuf.data(), 512, &length);
    if (odbcmodules::SqlOK(r.rc)) {
        ++next;
        const qsizetype stateLength = odbcmem::locate(0, stateBuf.data(), 255);
        r.native = native;
        r.state = odbcmodules::BufToStr(stateBuf, 0, stateLength);
        r.message = odbcmodules::BufToStr(messageBuf, 0, std::clamp<qsizetype>(length, 0, 511));
    } else {
        r.native = -1;
    }
    return r;
}

Record inactive()
{
    Record r;
    r.rc = 0;
    r.native = 0;
    r.state = QStringLiteral("Disconnected");
    r.message = QStringLiteral("Inactive connection");
    return r;
}

QString messageText(const Record &r)
{
    if (odbcmodules::SqlOK(r.rc))
        return QStringLiteral("SQL error. Code = %1. State = %2. Message = %3.").arg(r.native).arg(r.state, r.message);
    return QStringLiteral("Error return %1 during call to SQLERROR.").arg(r.rc);
}

} // namespace ombodbc::detail::OdbcDiag
