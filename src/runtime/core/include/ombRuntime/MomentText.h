#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

struct AdoTimestamp;

// The one text of a date, a time of day or a moment, as the result grid shows
// it: the user's locale's short formats with all four digits of a year and the
// seconds (ISO 8601 under the C locale), a time's digits of a second as its
// column's type has them, the host's end of the day as 24:00:00 in every
// locale. Every view of a moment writes it so: the grid and its copies, the
// property sheet, the cross-tab's headings. The formats are read as last
// refreshed (ResultTextFormat::refresh).
class OMB_RUNTIME_EXPORT MomentText
{
public:
    // The text of a QDate, QTime, QDateTime or AdoTimestamp into out; false,
    // nothing written, for any other value and an invalid one.
    static bool textInto(const QVariant &value, QString &out);
    static QString dateText(const QDate &d);
    static QString timeText(const QTime &t);
    // As VB shows a date with a time: midnight is the day alone, the day
    // zero (1899-12-30) the time alone.
    static QString dateTimeText(const QDate &d, const QTime &t);
    // Every digit of the fraction its column's type has, midnight with its time.
    static QString exactText(const AdoTimestamp &t);
};
