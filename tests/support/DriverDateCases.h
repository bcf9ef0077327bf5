#pragma once
// Dates and timestamps as PostgreSQL sends them, around what psqlODBC's own
// parse can hold (four-digit years, the server's infinities), for every reader
// of such values in generic mode: the value each must show, or that it must
// refuse one it cannot read as the server sent it.
#include "OdbcTestEnv.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

struct DriverDateCase
{
    const char *type, *server;
    // The structure of the driver's text cannot hold the value.
    bool refused;
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    quint32 ns = 0;
    // The server's text, which a reader that shows every value as the server
    // gives it (the ADO stand-in's fields) gives where no structure of the
    // years 1 to 9999 holds the value and the driver tells it; such a reader
    // refuses the other values refused.
    const char *serverText = nullptr;

    bool isDate() const { return type[0] == 'd'; }
    // The value as the readers' outcomes are written: "yyyy-MM-dd", a
    // timestamp to the millisecond and, where the reader keeps them, "/" and
    // its nanoseconds; "refused".
    QString expected(bool nanoseconds) const
    {
        if (refused)
            return QStringLiteral("refused");
        if (isDate())
            return QDate(y, m, d).toString(QStringLiteral("yyyy-MM-dd"));
        const QString ms = QDateTime(QDate(y, m, d), QTime(h, mi, s, int(ns / 1000000u)))
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        return nanoseconds ? ms + QStringLiteral("/%1").arg(ns) : ms;
    }
};

inline constexpr DriverDateCase driverDateCases[] = {
    { "date", "2024-02-29", false, 2024, 2, 29 },
    { "date", "0999-01-01", false, 999, 1, 1 },
    { "date", "10000-01-01", true },
    { "date", "5874897-12-31", true },
    { "date", "infinity", true, 0, 0, 0, 0, 0, 0, 0, "infinity" },
    { "date", "-infinity", true, 0, 0, 0, 0, 0, 0, 0, "-infinity" },
    { "timestamp", "2024-02-29 23:59:59.123456", false, 2024, 2, 29, 23, 59, 59, 123456000 },
    { "timestamp", "0999-01-01 00:00:00", false, 999, 1, 1 },
    { "timestamp", "0001-12-31 23:59:59.000001 BC", false, -1, 12, 31, 23, 59, 59, 1000,
        "0001-12-31 23:59:59.000001 BC" },
    { "timestamp", "4713-01-01 00:00:00 BC", false, -4713, 1, 1, 0, 0, 0, 0, "4713-01-01 00:00:00 BC" },
    { "timestamp", "10000-01-01 12:00:00.5", true },
    { "timestamp", "294276-12-31 23:59:59.999999", true },
    { "timestamp", "-infinity", true, 0, 0, 0, 0, 0, 0, 0, "-infinity" },
};

// psqlODBC straight to the stand-in's PostgreSQL (generic mode), whose dates
// and timestamps reach past the driver's four-digit year.
inline QString genericHostConnectionString(const QString &user, const QString &password)
{
    return QStringLiteral("Driver={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=%2;UID=%3;PWD=%4;")
        .arg(OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_PGPORT")),
            OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_DB")), user, password);
}
