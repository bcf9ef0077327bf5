#pragma once
#include <ombODBC400/OdbcExport.h>

#include <QDateTime>
#include <QMetaType>
#include <QVariant>

// A timestamp whose fraction is finer than a millisecond, as DB2 and PostgreSQL
// give them (microseconds and beyond): QDateTime keeps milliseconds only. The
// readers return a plain QDateTime when the fraction is whole milliseconds and
// this value otherwise; it converts to QDateTime (to the millisecond) and to
// text with every digit the driver gave ("2024-02-29 13:14:15.123456").
struct OMB_ODBC_EXPORT OdbcTimestamp
{
    QDateTime dateTime; // to the millisecond
    quint32 fraction = 0; // nanoseconds, as the driver gave them

    // A QDateTime, or an OdbcTimestamp when the fraction has digits below a millisecond.
    static QVariant make(const QDateTime &toTheSecond, quint32 fraction);
    static bool is(const QVariant &v) { return v.metaType() == QMetaType::fromType<OdbcTimestamp>(); }
    // "yyyy-MM-dd hh:mm:ss.ffffff": the fraction to the nanosecond, without trailing zero digits past the sixth.
    QString toString() const;

    bool operator==(const OdbcTimestamp &o) const { return dateTime == o.dateTime && fraction == o.fraction; }
};
