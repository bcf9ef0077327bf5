#pragma once
#include "IsamColumn.h"
#include <ombRuntime/DbNull.h>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QVariant>

// The table every target's tests write: a NOT NULL number, texts with quotes,
// markup and a character beyond ASCII, a decimal, a date and a date-time, a
// Yes/No value and a long text, with NULLs and empty texts among them.
inline QList<IsamColumn> demoColumns()
{
    return { { QStringLiteral("ID"), QStringLiteral("Long"), true },
        { QStringLiteral("NAME"), QStringLiteral("VarChar(20)") },
        { QStringLiteral("PRICE"), QStringLiteral("Decimal(9,2)") },
        { QStringLiteral("WHEN_AT"), QStringLiteral("DateTime") }, { QStringLiteral("OK"), QStringLiteral("Bit") },
        { QStringLiteral("NOTE"), QStringLiteral("LongText") } };
}

// Three good rows with a refused one (NULL in the NOT NULL column) between
// the first and the second.
inline QList<QList<QVariant>> demoRows()
{
    return {
        { 1, QStringLiteral("Ann"), QStringLiteral("12.50"), QDate(2024, 3, 1), true, QStringLiteral("first") },
        { omb::dbNull(), QStringLiteral("refused"), QStringLiteral("1.00"), QDate(2024, 1, 1), true, QString() },
        { qlonglong(2), QStringLiteral("  O'Neil \"x\""), QStringLiteral("-0.05"),
            QDateTime(QDate(2024, 3, 2), QTime(13, 5)), false, omb::dbNull() },
        { 3, QStringLiteral("Zo\u00eb <b>&"), omb::dbNull(), omb::dbNull(), omb::dbNull(), QStringLiteral("") },
    };
}
