/*
 * Implements VB's Format, Val, IsNumeric and IsDate over QVariant values. vbFormat is the entry
 * point. It handles DbNull, non-finite doubles, an AdoTimestamp at hour 24, empty and named
 * formats, then classifies the first section to choose formatText, formatDate or
 * formatNumberSection. formatDate walks a date pattern in runs of one letter, and generalDate is
 * built from two calls to it. Strings become numbers through vbIsNumeric and vbVal, and become
 * dates through vbToDate. Section splitting, tokenizing and number sections come from the number
 * side.
 */
#include <ombRuntime/VbFormat.h>

#include "VbFormatParts.h"

#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <limits>

namespace omb::vbformat {

namespace {

// Indexed by month() - 1, so January is entry 0.
const char *const MonthNames[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
// Indexed by dayOfWeek() - 1; Qt numbers Monday 1 to Sunday 7, so the list starts on Monday.
const char *const DayNames[] = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };

} // namespace

// hasDate and hasTime matter only to the 'c' token, which passes them on to generalDate; every
// other token reads dt directly.
QString formatDate(const QDateTime &dt, const QString &fmt, bool hasDate, bool hasTime)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    // Is there an AM/PM marker anywhere? It switches hours to 12-hour form.
    const QString upper = fmt.toUpper();
    // Computed before the loop, so an 'h' that comes before the marker is already in 12-hour form:
    // "h:nn AM/PM" at 13:05 gives "1:05 PM".
    const bool twelve = upper.contains(QLatin1String("AM/PM")) || upper.contains(QLatin1String("A/P"))
        || upper.contains(QLatin1String("AMPM"));
    QString out;
    // Set by an hour token and kept across ':' and ' ', so a following "m" or "mm" is read as
    // minutes rather than month.
    bool lastWasHour = false;
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt.at(i);
        const QChar lc = c.toLower();
        // run counts repeats of the same letter, ignoring case: "dddd" gives 4 and "Mm" gives 2.
        // Each branch decides how much of the run it consumes.
        int run = 1;
        while (i + run < fmt.size() && fmt.at(i + run).toLower() == lc)
            ++run;
        auto startsWithCI = [&](const char *s) {
            return fmt.mid(i, int(qstrlen(s))).compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
        };
        // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
        // pattern.
        if (c == QLatin1Char('"')) {
            const int end = fmt.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? fmt.size() : end;
            out += fmt.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // A backslash copies the next character literally; a trailing lone backslash produces
        // nothing.
        if (c == QLatin1Char('\\')) {
            if (i + 1 < fmt.size())
                out += fmt.at(i + 1);
            i += 2;
            continue;
        }
        // The longer markers are tested first, so "AM/PM" is not taken as "A/P". The case of the
        // output follows only the first letter of the marker.
        if (startsWithCI("AM/PM")) {
            const bool pm = time.hour() >= 12;
            const bool lower = fmt.at(i).isLower();
            out += lower ? (pm ? QStringLiteral("pm") : QStringLiteral("am"))
                         : (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
            i += 5;
            continue;
        }
        // AMPM always writes upper case, whatever case the marker has.
        if (startsWithCI("AMPM")) {
            out += time.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
            i += 4;
            continue;
        }
        if (startsWithCI("A/P")) {
            const bool pm = time.hour() >= 12;
            const bool lower = fmt.at(i).isLower();
            out += lower ? (pm ? QStringLiteral("p") : QStringLiteral("a"))
                         : (pm ? QStringLiteral("P") : QStringLiteral("A"));
            i += 3;
            continue;
        }
        // Each 'c' is handled alone, so "cc" writes the general date twice.
        if (lc == QLatin1Char('c')) {
            out += generalDate(dt, hasDate, hasTime);
            i += 1;
            lastWasHour = false;
            continue;
        }
        // Runs of 1 to 4 give day, padded day, short name and full name. A run of 5 gives the
        // short date, and 6 or more the long date, both by recursion with a fixed pattern.
        if (lc == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
            else if (run == 3)
                out += QString::fromLatin1(DayNames[date.dayOfWeek() - 1]).left(3);
            else if (run == 4)
                out += QString::fromLatin1(DayNames[date.dayOfWeek() - 1]);
            else if (run == 5)
                out += formatDate(dt, QStringLiteral("m/d/yyyy"), true, false);
            else
                out += formatDate(dt, QStringLiteral("dddd, mmmm d, yyyy"), true, false);
            i += run;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('w')) {
            // A single w gives the weekday with Sunday as 1: Qt's Sunday 7 becomes 7 % 7 + 1 = 1,
            // and Monday becomes 2. Two or more w give Qt's ISO week number.
            if (run == 1)
                out += QString::number(date.dayOfWeek() % 7 + 1); // Sunday = 1
            else
                out += QString::number(date.weekNumber());
            i += run;
            continue;
        }
        if (lc == QLatin1Char('m')) {
            // m right after an hour means minutes.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute())
                                : QString::number(time.minute()).rightJustified(2, QLatin1Char('0'));
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += QString::number(date.month()).rightJustified(2, QLatin1Char('0'));
            } else if (run == 3) {
                out += QString::fromLatin1(MonthNames[date.month() - 1]).left(3);
            } else {
                out += QString::fromLatin1(MonthNames[date.month() - 1]);
            }
            i += run;
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('q')) {
            // A quarter from the month, (month - 1) / 3 + 1, so October gives 4. One 'q' is
            // consumed at a time.
            out += QString::number((date.month() - 1) / 3 + 1);
            i += 1;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            // A single y is the day of the year, 2 or 3 give a two-digit year, and 4 or more give
            // four digits.
            if (run == 1)
                out += QString::number(date.dayOfYear());
            else if (run <= 3)
                out += QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0'));
            else
                out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            // A run of three consumes only two letters, so the third starts a run of one: "yyy"
            // writes the two-digit year followed by the day of the year, for example "24" then
            // "32".
            i += run == 3 ? 2 : run;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            int h = time.hour();
            if (twelve) {
                // Converts to 12-hour form, with 0 and 12 both shown as 12. At most two letters
                // are consumed, so "hhh" writes the padded hour and then the plain hour.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : QString::number(h).rightJustified(2, QLatin1Char('0'));
            i += std::min(run, 2);
            lastWasHour = true;
            continue;
        }
        if (lc == QLatin1Char('n')) {
            out += run == 1 ? QString::number(time.minute())
                            : QString::number(time.minute()).rightJustified(2, QLatin1Char('0'));
            i += std::min(run, 2);
            lastWasHour = false;
            continue;
        }
        if (lc == QLatin1Char('s')) {
            out += run == 1 ? QString::number(time.second())
                            : QString::number(time.second()).rightJustified(2, QLatin1Char('0'));
            i += std::min(run, 2);
            lastWasHour = false;
            continue;
        }
        // Five or more t give the long time, using fixed hasDate and hasTime flags.
        if (lc == QLatin1Char('t') && run >= 5) {
            out += formatDate(dt, QStringLiteral("h:nn:ss AM/PM"), false, true);
            i += run;
            continue;
        }
        out += c;
        // "h:m" means minutes; any other character ends the hour context.
        if (c != QLatin1Char(':') && c != QLatin1Char(' '))
            lastWasHour = false;
        i += 1;
    }
    return out;
}

// The date part is m/d/yyyy and the time part is h:nn:ss AM/PM, joined by one space when both are
// present. If neither flag is set, the result is empty.
QString generalDate(const QDateTime &dt, bool hasDate, bool hasTime)
{
    QString out;
    if (hasDate)
        out = formatDate(dt, QStringLiteral("m/d/yyyy"), true, false);
    if (hasTime) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += formatDate(dt, QStringLiteral("h:nn:ss AM/PM"), false, true);
    }
    return out;
}

} // namespace omb::vbformat

namespace omb {

using namespace vbformat;

namespace {

// '@' and '&' are character placeholders. '!' fills them from the left instead of the right, and
// '<' or '>' forces lower or upper case; if both appear, the later one in the pattern wins.
QString formatText(const QString &text, const QString &fmt)
{
    int placeholders = 0;
    bool leftToRight = false;
    int caseMode = 0; // 1 lower, 2 upper
    for (const QChar c : fmt) {
        if (c == QLatin1Char('@') || c == QLatin1Char('&'))
            ++placeholders;
        else if (c == QLatin1Char('!'))
            leftToRight = true;
        else if (c == QLatin1Char('<'))
            caseMode = 1;
        else if (c == QLatin1Char('>'))
            caseMode = 2;
    }
    QString src = caseMode == 1 ? text.toLower() : caseMode == 2 ? text.toUpper() : text;
    // A pattern without placeholders returns only the case-converted text; its literal characters
    // are not written.
    if (placeholders == 0)
        return src;
    // Characters that do not fit the placeholders stay (on the left, or the right with '!').
    QString extra;
    // Surplus characters are kept, not cut: "abcde" through "@@@" gives "ab" before the first
    // placeholder, then c, d and e. With '!', "abc" fills the placeholders and "de" is appended
    // after the output.
    if (src.size() > placeholders) {
        if (leftToRight) {
            extra = src.mid(placeholders);
            src = src.left(placeholders);
        } else {
            extra = src.left(src.size() - placeholders);
            src = src.right(placeholders);
        }
    }
    // Assign characters to placeholders.
    QStringList cells(placeholders);
    const int n = int(src.size());
    for (int k = 0; k < n; ++k) {
        // Right-aligned text takes the last n slots. "ab" in "@@@" fills slots 1 and 2, and the
        // empty slot 0 shows as a space for '@' or as nothing for '&', giving " ab".
        const int slot = leftToRight ? k : placeholders - n + k;
        cells[slot] = src.at(k);
    }
    QString out;
    int slot = 0;
    for (const QChar c : fmt) {
        if (c == QLatin1Char('@') || c == QLatin1Char('&')) {
            if (!leftToRight && slot == 0)
                out += extra;
            const QString &s = cells[slot];
            out += s.isEmpty() ? (c == QLatin1Char('@') ? QStringLiteral(" ") : QString()) : s;
            ++slot;
        } else if (c != QLatin1Char('!') && c != QLatin1Char('<') && c != QLatin1Char('>')) {
            out += c;
        }
    }
    if (leftToRight)
        out += extra;
    return out;
}

// Compiled once: Format runs for every timing text and many grid cells.
const QRegularExpression &quotedText()
{
    // Matches one double-quoted span with no quote inside. An unclosed quote is not matched and
    // stays in the text.
    static const QRegularExpression re(QStringLiteral("\"[^\"]*\""));
    return re;
}

// Quoted text and backslash escapes are removed first, so "\d" and "\"day\"" do not make a format
// date-like. Any remaining date letter, in either case, is enough.
bool looksLikeDateFormat(const QString &fmt)
{
    static const QRegularExpression re(
        QStringLiteral("[dmyhnswqc]|ampm|a/p|ttttt"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression escaped(QStringLiteral("\\\\."));
    QString stripped = fmt;
    stripped.remove(quotedText());
    stripped.remove(escaped);
    return re.match(stripped).hasMatch();
}

bool looksLikeTextFormat(const QString &fmt)
{
    QString stripped = fmt;
    stripped.remove(quotedText());
    return stripped.contains(QLatin1Char('@')) || stripped.contains(QLatin1Char('&'))
        || stripped.contains(QLatin1Char('<')) || stripped.contains(QLatin1Char('>'));
}

// Numeric types convert directly. A string must first pass vbIsNumeric, and then a pair of
// parentheses marks it negative, with commas and '$' removed before vbVal: "($1,234)" gives -1234.
// Any other type, such as QDate, is not numeric.
bool numericValue(const QVariant &v, double *out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        *out = v.toDouble();
        return true;
    case QMetaType::Bool:
        *out = v.toBool() ? -1.0 : 0.0; // VB's True is -1
        return true;
    case QMetaType::QString: {
        const QString s = v.toString();
        if (!vbIsNumeric(s))
            return false;
        QString t = s.trimmed();
        bool neg = false;
        if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
            neg = true;
            t = t.mid(1, t.size() - 2);
        }
        t.remove(QLatin1Char(',')).remove(QLatin1Char('$'));
        *out = vbVal(t) * (neg ? -1 : 1);
        return true;
    }
    default:
        return false;
    }
}

// hasDate is false for VB's day zero and hasTime is false at midnight. When both would be false,
// hasDate is set so the value still prints as a date. Numeric types are not converted to dates
// here.
bool dateValue(const QVariant &v, QDateTime *out, bool *hasDate, bool *hasTime)
{
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        // Its fields as they are: in UTC no moment is skipped, as a local
        // clock's change to summer time skips one. (The end of the day,
        // 24:00:00, is vbFormat's own case.)
        const auto *t = static_cast<const AdoTimestamp *>(v.constData());
        // A time-of-day timestamp is placed on day zero. The hour is taken modulo 24 and the
        // nanoseconds are cut to milliseconds.
        const QDate day = t->isTimeOfDay() ? QDate(1899, 12, 30) : t->date;
        *out = QDateTime(day, QTime(t->hour % 24, t->minute, t->second, int(t->nanoseconds / 1000000)), Qt::UTC);
        *hasDate = day != QDate(1899, 12, 30);
        *hasTime = out->time() != QTime(0, 0);
        if (!*hasDate && !*hasTime)
            *hasDate = true;
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        *out = QDateTime(v.toDate(), QTime(0, 0));
        *hasDate = true;
        *hasTime = false;
        return true;
    case QMetaType::QTime:
        *out = QDateTime(QDate(1899, 12, 30), v.toTime());
        *hasDate = false;
        *hasTime = true;
        return true;
    case QMetaType::QDateTime:
        *out = v.toDateTime();
        *hasDate = out->date() != QDate(1899, 12, 30);
        *hasTime = out->time() != QTime(0, 0);
        if (!*hasDate && !*hasTime)
            *hasDate = true;
        return true;
    case QMetaType::QString: {
        bool ok = false;
        *out = vbToDate(v.toString(), &ok);
        if (!ok)
            return false;
        *hasDate = out->date() != QDate(1899, 12, 30);
        *hasTime = out->time() != QTime(0, 0);
        if (!*hasDate && !*hasTime)
            *hasDate = true;
        return true;
    }
    default:
        return false;
    }
}

// The caller passes the name already trimmed and lower-cased. An unknown name gives an empty
// string, which vbFormat reads as "not a named format".
QString namedFormat(const QString &name)
{
    static const QHash<QString, QString> named = {
        { QStringLiteral("currency"), QStringLiteral("$#,##0.00;($#,##0.00)") },
        { QStringLiteral("fixed"), QStringLiteral("0.00") },
        { QStringLiteral("standard"), QStringLiteral("#,##0.00") },
        { QStringLiteral("percent"), QStringLiteral("0.00%") },
        { QStringLiteral("scientific"), QStringLiteral("0.00E+00") },
        { QStringLiteral("long date"), QStringLiteral("dddd, mmmm d, yyyy") },
        { QStringLiteral("medium date"), QStringLiteral("d-mmm-yy") },
        { QStringLiteral("short date"), QStringLiteral("m/d/yyyy") },
        { QStringLiteral("long time"), QStringLiteral("h:nn:ss AM/PM") },
        { QStringLiteral("medium time"), QStringLiteral("hh:nn AM/PM") },
        { QStringLiteral("short time"), QStringLiteral("hh:nn") },
    };
    return named.value(name.toLower());
}

} // namespace

QString vbFormat(const QVariant &value, const QString &format)
{
    // Sections are split on ';' outside quotes and escapes, so an empty format still gives one
    // empty section.
    const QStringList sections = splitSections(format);
    if (isDbNull(value)) {
        // A DbNull shows the text of the fourth section's tokens; with fewer than four sections
        // the result is empty.
        QString out;
        if (sections.size() >= 4)
            for (const Tok &t : tokenize(sections[3]))
                out += t.text;
        return out;
    }

    // Infinity and NaN have no digits for any section to show: one form in
    // every format, rather than a plausible "0.00" or "$0.00".
    if ((value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) && !std::isfinite(value.toDouble()))
        return nonFiniteText(value.toDouble());

    // The host's end of the day, 24:00:00, which no clock format writes: its
    // day as the general date shows it and the time as the host writes it.
    if (value.metaType() == QMetaType::fromType<AdoTimestamp>()
        && static_cast<const AdoTimestamp *>(value.constData())->hour == 24) {
        const auto *t = static_cast<const AdoTimestamp *>(value.constData());
        const QString end = QStringLiteral("24:00:00");
        // A time-of-day value shows only "24:00:00". Otherwise the date is written as m/d/yyyy,
        // followed by a space and "24:00:00".
        return t->isTimeOfDay() ? end : generalDate(QDateTime(t->date, QTime(0, 0), Qt::UTC), true, false) + u' ' + end;
    }

    const QString lname = format.trimmed().toLower();
    double num = 0;
    QDateTime dt;
    bool hasDate = false, hasTime = false;

    // Checked on the untrimmed format, so a format of only spaces is not treated as empty. It goes
    // on to the later steps instead.
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        if (dateValue(value, &dt, &hasDate, &hasTime))
            return generalDate(dt, hasDate, hasTime);
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // A Single with its own seven digits, never those of the double it widens to.
        if (numericValue(value, &num))
            return plainNumber(num, value.typeId() == QMetaType::Float ? 7 : 15);
        return value.toString();
    }

    if (lname == QLatin1String("general number"))
        return numericValue(value, &num) ? plainNumber(num, value.typeId() == QMetaType::Float ? 7 : 15)
                                         : value.toString();
    if (lname == QLatin1String("yes/no") || lname == QLatin1String("true/false") || lname == QLatin1String("on/off")) {
        // Values that are not numeric are returned as text. Any nonzero number, including True's
        // -1, counts as on.
        if (!numericValue(value, &num))
            return value.toString();
        const bool on = num != 0.0;
        if (lname == QLatin1String("yes/no"))
            return on ? QStringLiteral("Yes") : QStringLiteral("No");
        if (lname == QLatin1String("true/false"))
            return on ? QStringLiteral("True") : QStringLiteral("False");
        return on ? QStringLiteral("On") : QStringLiteral("Off");
    }
    if (lname == QLatin1String("general date"))
        return dateValue(value, &dt, &hasDate, &hasTime) ? generalDate(dt, hasDate, hasTime) : value.toString();
    const QString named = namedFormat(lname);
    // Named patterns expand to plain patterns that are not themselves names, so the recursion ends
    // after one step.
    if (!named.isEmpty())
        return vbFormat(value, named);

    const bool valueIsText = value.typeId() == QMetaType::QString;
    // A text pattern wins for string values, or when it has no date letters: 42 formatted with "@"
    // gives "42". A date value with ">dddd" goes on to formatDate, which copies the '>' literally.
    if (looksLikeTextFormat(sections[0]) && (valueIsText || !looksLikeDateFormat(sections[0])))
        return formatText(value.toString(), sections[0]);

    const bool dateLike = looksLikeDateFormat(sections[0]);
    // A date-like section paired with a value that dateValue rejects, such as a plain number,
    // falls through to number formatting with that same section.
    if (dateLike && dateValue(value, &dt, &hasDate, &hasTime))
        return formatDate(dt, sections[0], hasDate, hasTime);
    if (numericValue(value, &num)) {
        // The negative and zero sections are used without an automatic '-', since they supply
        // their own marks: -5 with "0;(0)" gives "(5)". An empty or missing section falls back to
        // the first one, which writes the sign itself.
        if (num < 0 && sections.size() >= 2 && !sections[1].isEmpty())
            return formatNumberSection(num, sections[1], false);
        if (num == 0 && sections.size() >= 3 && !sections[2].isEmpty())
            return formatNumberSection(num, sections[2], false);
        return formatNumberSection(num, sections[0], true);
    }
    return value.toString();
}

namespace {

// Accepts 0-9 and A-F in either case, and returns -1 for any other character or for a digit not
// below the radix, such as '8' in octal.
int radixDigit(QChar c, int radix)
{
    const char16_t u = c.toUpper().unicode();
    int d = -1;
    if (u >= u'0' && u <= u'9')
        d = u - u'0';
    else if (u >= u'A' && u <= u'F')
        d = u - u'A' + 10;
    return d < radix ? d : -1;
}

} // namespace

// Reads digits after "&H" or "&O" up to the first character that is not a digit and ignores the
// rest; "&H" alone gives 0. It fails only when the value would pass qint64's maximum.
bool vbRadixLiteral(const QString &text, qint64 *value)
{
    if (text.size() < 2 || text.at(0) != QLatin1Char('&'))
        return false;
    const QChar kind = text.at(1).toUpper();
    if (kind != QLatin1Char('H') && kind != QLatin1Char('O'))
        return false;
    const int radix = kind == QLatin1Char('H') ? 16 : 8;
    const quint64 limit = quint64(std::numeric_limits<qint64>::max());
    quint64 v = 0;
    for (int i = 2; i < text.size(); ++i) {
        const int d = radixDigit(text.at(i), radix);
        if (d < 0)
            break;
        // This is the test v * radix + d > limit, rearranged so nothing overflows. For example,
        // &H8000000000000000 fails at its last digit.
        if (v > (limit - quint64(d)) / quint64(radix))
            return false;
        v = v * quint64(radix) + quint64(d);
    }
    *value = qint64(v);
    return true;
}

double vbVal(const QString &text)
{
    // All whitespace is dropped, including whitespace between digits, so "1 2 3" reads as 123.
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s += c;
    qint64 whole = 0;
    if (vbRadixLiteral(s, &whole))
        return double(whole);
    // This is reached only after vbRadixLiteral failed, which with these prefixes means an
    // overflow. The digits are then accumulated in a double instead.
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        // Beyond a signed 64-bit integer: the magnitude, as near as a double holds it.
        const int radix = s.at(1).toUpper() == QLatin1Char('H') ? 16 : 8;
        double v = 0;
        for (int i = 2; i < s.size(); ++i) {
            const int d = radixDigit(s.at(i), radix);
            if (d < 0)
                break;
            v = v * radix + d;
        }
        return v;
    }
    // Only the leading number counts: "12abc" gives 12. 'D' is accepted as an exponent mark, so
    // "1.5D2" gives 150, and text with no leading number gives 0.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return 0.0;
    QString num = m.captured(0);
    num.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    return num.toDouble();
}

namespace {

// None means not written as a number. OutOfRange means written as a number but with no value that
// fits.
enum class NumberText { None, Number, OutOfRange };

// Whether a text is written as a number, and whether that number has a value:
// a literal that vbRadixLiteral refuses, or that overflows a double, has none.
NumberText readNumberText(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return NumberText::None;
    qint64 whole = 0;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        // A radix literal must be the whole text, with 1-16 hex or 1-22 octal digits. A literal of
        // that length can still overflow qint64, as with sixteen F's, and is then out of range.
        static const QRegularExpression hex(QStringLiteral("^&[Hh][0-9A-Fa-f]{1,16}$"));
        static const QRegularExpression oct(QStringLiteral("^&[Oo][0-7]{1,22}$"));
        if (!hex.match(t).hasMatch() && !oct.match(t).hasMatch())
            return NumberText::None;
        return vbRadixLiteral(t, &whole) ? NumberText::Number : NumberText::OutOfRange;
    }
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2).trimmed();
    static const QRegularExpression re(
        QStringLiteral("^[+-]?\\s*\\$?\\s*(\\d{1,3}(,\\d{3})+|\\d+)?(\\.\\d*)?([eEdD][+-]?\\d+)?\\s*[+-]?$"));
    const auto m = re.match(t);
    // At least one digit in the mantissa.
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(3).size() <= 1))
        return NumberText::None;
    t.remove(QLatin1Char(',')).remove(QLatin1Char('$'));
    // A well-formed number whose value overflows a double, such as "1e400", is out of range rather
    // than not a number.
    return std::isfinite(vbVal(t)) ? NumberText::Number : NumberText::OutOfRange;
}

} // namespace

bool vbIsNumeric(const QVariant &value)
{
    if (isDbNull(value))
        return false;
    // An invalid QVariant counts as Empty. Other non-string values use numericValue, so Bool is
    // numeric and QDate is not.
    if (!value.isValid())
        return true; // VB: IsNumeric(Empty) is True
    double d;
    if (value.typeId() != QMetaType::QString)
        return numericValue(value, &d);
    return readNumberText(value.toString()) == NumberText::Number;
}

bool vbIsNumberOutOfRange(const QString &text)
{
    return readNumberText(text) == NumberText::OutOfRange;
}

// ok may be null. The DB2 timestamp, ISO, US m/d/y and time-only forms are tried in that order,
// and the result carries no time spec.
QDateTime vbToDate(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    auto fail = [&]() {
        if (ok)
            *ok = false;
        return QDateTime();
    };
    if (t.isEmpty())
        return fail();

    QDate date(1899, 12, 30); // VB's day zero: a time alone sits on it
    QTime time(0, 0);
    bool haveDate = false, haveTime = false;

    QRegularExpressionMatch m;
    // DB2 timestamp: yyyy-mm-dd-hh.mm.ss[.ffffff]
    static const QRegularExpression db2ts(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})-(\\d{1,2})\\.(\\d{2})\\.(\\d{2})(\\.(\\d{1,12}))?$"));
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,12}))?)?)?$"));
    static const QRegularExpression us(QStringLiteral(
        "^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?)?$"));
    static const QRegularExpression timeOnly(
        QStringLiteral("^(\\d{1,2})[:.](\\d{2})(?:[:.](\\d{2}))?\\s*([AaPp][Mm])?$"));

    // Only the first three fraction digits are used, padded and not rounded: ".5" gives 500 ms and
    // ".123456" gives 123 ms.
    auto msFrom = [](const QString &frac) {
        return frac.isEmpty() ? 0 : QString(frac + QStringLiteral("000")).left(3).toInt();
    };

    if ((m = db2ts.match(t)).hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msFrom(m.captured(8)));
        haveDate = haveTime = true;
    } else if ((m = iso.match(t)).hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        haveDate = true;
        if (!m.captured(4).isEmpty()) {
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msFrom(m.captured(7)));
            haveTime = true;
        }
    } else if ((m = us.match(t)).hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += year < 30 ? 2000 : 1900; // VB's two-digit year window
        date = QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
        haveDate = true;
        if (!m.captured(4).isEmpty()) {
            int h = m.captured(4).toInt();
            const QString ap = m.captured(7).toUpper();
            if (!ap.isEmpty()) {
                // With AM/PM the hour must be 1-12. 12 AM becomes 0, 12 PM stays 12, and 1 PM
                // becomes 13.
                if (h < 1 || h > 12)
                    return fail();
                h = (h % 12) + (ap == QLatin1String("PM") ? 12 : 0);
            }
            time = QTime(h, m.captured(5).toInt(), m.captured(6).toInt());
            haveTime = true;
        }
    } else if ((m = timeOnly.match(t)).hasMatch()) {
        int h = m.captured(1).toInt();
        const QString ap = m.captured(4).toUpper();
        if (!ap.isEmpty()) {
            if (h < 1 || h > 12)
                return fail();
            h = (h % 12) + (ap == QLatin1String("PM") ? 12 : 0);
        }
        time = QTime(h, m.captured(2).toInt(), m.captured(3).toInt());
        haveTime = true;
    } else {
        return fail();
    }
    // Out-of-range parts that match a pattern, such as month 13 or hour 25, produce an invalid
    // QDate or QTime and are rejected here.
    if ((haveDate && !date.isValid()) || (haveTime && !time.isValid()))
        return fail();
    if (ok)
        *ok = true;
    return QDateTime(date, time);
}

bool vbIsDate(const QVariant &value)
{
    // Typed date values count as dates without any check of their validity. Strings count only if
    // vbToDate parses them.
    if (value.metaType() == QMetaType::fromType<AdoTimestamp>())
        return true;
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return true;
    case QMetaType::QString: {
        bool ok = false;
        vbToDate(value.toString(), &ok);
        return ok;
    }
    default:
        return false;
    }
}

} // namespace omb
