#pragma once
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <ombRuntime/RuntimeExport.h>
#include <ombRuntime/ValueText.h>

#include <string>

// How the result grid writes values as text. Dates and times read in the
// user's locale's short formats, with all four digits of a year and the
// seconds; ISO 8601 under the C locale. The common shapes of dates, times and
// numbers are written directly: the general conversion is exact for every
// value but far too slow for a million rows, so any value outside these
// shapes goes through it.
class OMB_RUNTIME_EXPORT ResultTextFormat
{
public:
    QLocale locale;
    bool iso = true;
    QString date, time, timeMs;
    // The date format compiled for writing directly, where it is made of days,
    // months, four-digit years and other characters only, in Latin digits:
    // kDay, kDay2, kMonth, kMonth2 and kYear stand for the fields, any other
    // byte for itself (UTF-8). Empty where the locale's own conversion is the way.
    std::string datePattern;
    enum : char { kDay = 1, kDay2, kMonth, kMonth2, kYear };

    // The formats as last refreshed: a value's text reads them without
    // looking at the locale, which costs more than a date's text.
    static ResultTextFormat &current();
    static void refresh();
    static ResultTextFormat make(const QLocale &l);

    QString dateText(const QDate &d) const { return locale.toString(d, date); }
    QString timeText(const QTime &t) const { return locale.toString(t, t.msec() ? timeMs : time); }

    // The digits of numbers, dates and times: the one writer every value's
    // text shares (ValueText), so the grid and the exports never differ.
    static char *putNumber(char *p, int v, int minDigits = 1)
    {
        return ValueText::putNumber(p, unsigned(v), minDigits);
    }
    // "yyyy-mm-dd" from fields already checked (years of four digits).
    static char *putIsoDate(char *p, int y, int m, int d) { return ValueText::putIsoDate(p, y, m, d); }
    // "hh:mm:ss", and ".zzz" when the milliseconds are not zero.
    static char *putIsoTime(char *p, int h, int mi, int s, int ms) { return ValueText::putIsoTimeMs(p, h, mi, s, ms); }

    // Room for putDouble's text.
    static constexpr int kDoubleChars = 40;
    // v's text as the grid shows a double (ValueText::putDouble); never nullptr.
    static char *putDouble(char *buf, double v) { return ValueText::putDouble(buf, v); }

private:
    static std::string compileDate(const QLocale &l, const QString &format);
};
