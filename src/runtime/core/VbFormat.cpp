#include <ombRuntime/VbFormat.h>

#include <ombRuntime/DbNull.h>

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <limits>

namespace omb {

namespace {

const char *const MonthNames[] = { "January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December" };
const char *const DayNames[] = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };

// A non-negative decimal number as its significant digits and the position of the
// decimal point: value = 0.DIGITS * 10^pointPos. VB works with 15 significant
// digits, which also keeps binary noise (1.005 stored as 1.00499..) out of rounding.
struct Decimal
{
    QString digits; // no leading zeros; empty for zero
    int pointPos = 0;
};

Decimal toDecimal(double v)
{
    Decimal d;
    v = std::fabs(v);
    if (v == 0.0 || !std::isfinite(v))
        return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v); // d.dddddddddddddde±x: 15 significant digits
    const QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    d.digits = s.left(1) + s.mid(2, e - 2);
    d.pointPos = s.mid(e + 1).toInt() + 1;
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    return d;
}

// Rounds half away from zero to `decimals` places (VB Format rounds this way).
Decimal roundDecimal(Decimal d, int decimals)
{
    const int keep = d.pointPos + decimals; // digits that survive
    if (keep >= d.digits.size())
        return d;
    if (keep < 0) {
        return {};
    }
    const bool up = d.digits.at(keep) >= QLatin1Char('5');
    QString kept = d.digits.left(keep);
    if (up) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            d.pointPos += 1;
        }
    }
    while (kept.endsWith(QLatin1Char('0')))
        kept.chop(1);
    d.digits = kept;
    if (d.digits.isEmpty())
        d.pointPos = 0;
    return d;
}

QString intDigits(const Decimal &d)
{
    if (d.pointPos <= 0)
        return {};
    QString s = d.digits.left(d.pointPos);
    while (s.size() < d.pointPos)
        s += QLatin1Char('0');
    return s;
}

QString fracDigits(const Decimal &d, int count)
{
    QString s;
    for (int i = 0; i < count; ++i) {
        const int idx = d.pointPos + i;
        s += (idx >= 0 && idx < d.digits.size()) ? d.digits.at(idx) : QLatin1Char('0');
    }
    return s;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// Splits a format at ';' outside quotes and escapes.
QStringList splitSections(const QString &format)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('\\') && i + 1 < format.size()) {
            cur += c;
            cur += format.at(++i);
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// One token of a user-defined format: a placeholder/command character or literal text.
struct Tok
{
    bool literal;
    QString text;
};

QList<Tok> tokenize(const QString &section)
{
    QList<Tok> toks;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"')) {
            const int end = section.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? section.size() : end;
            toks.append({ true, section.mid(i + 1, stop - i - 1) });
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                toks.append({ true, QString(section.at(++i)) });
        } else {
            toks.append({ false, QString(c) });
        }
    }
    return toks;
}

bool isDigitPlaceholder(const Tok &t)
{
    return !t.literal && (t.text == QLatin1String("0") || t.text == QLatin1String("#"));
}

QString formatNumberSection(double value, const QString &section, bool withSign)
{
    QList<Tok> toks = tokenize(section);

    // Locate the decimal point, the exponent and the digit placeholders.
    int decimalAt = -1, expAt = -1;
    for (int i = 0; i < toks.size(); ++i) {
        if (toks[i].literal)
            continue;
        const QString &t = toks[i].text;
        if (t == QLatin1String(".") && decimalAt < 0 && expAt < 0)
            decimalAt = i;
        if ((t == QLatin1String("E") || t == QLatin1String("e")) && i + 1 < toks.size() && !toks[i + 1].literal
            && (toks[i + 1].text == QLatin1String("+") || toks[i + 1].text == QLatin1String("-"))) {
            expAt = i;
            break;
        }
    }
    const int mantEnd = expAt >= 0 ? expAt : int(toks.size());
    const int intEnd = decimalAt >= 0 ? decimalAt : mantEnd;

    int firstPh = -1, lastIntPh = -1;
    for (int i = 0; i < intEnd; ++i)
        if (isDigitPlaceholder(toks[i])) {
            if (firstPh < 0)
                firstPh = i;
            lastIntPh = i;
        }
    // Commas between integer placeholders group; commas right after the last one scale.
    bool grouping = false;
    int scaleCommas = 0;
    for (int i = 0; i < intEnd; ++i) {
        if (toks[i].literal || toks[i].text != QLatin1String(","))
            continue;
        if (firstPh >= 0 && i > firstPh && i < lastIntPh)
            grouping = true;
        else if (lastIntPh >= 0 && i > lastIntPh)
            ++scaleCommas;
    }
    bool percent = false;
    for (const Tok &t : toks)
        if (!t.literal && t.text == QLatin1String("%"))
            percent = true;

    QList<int> fracPh;
    if (decimalAt >= 0)
        for (int i = decimalAt + 1; i < mantEnd; ++i)
            if (isDigitPlaceholder(toks[i]))
                fracPh << i;

    double v = std::fabs(value);
    if (percent)
        v *= 100.0;
    for (int i = 0; i < scaleCommas; ++i)
        v /= 1000.0;

    int exponent = 0;
    // Infinity and NaN carry no digits; they print as the mantissa-only forms do.
    if (expAt >= 0 && v != 0.0 && std::isfinite(v)) {
        int intPlaces = 0;
        for (int i = 0; i < intEnd; ++i)
            if (isDigitPlaceholder(toks[i]))
                ++intPlaces;
        intPlaces = std::max(intPlaces, 1);
        exponent = int(std::floor(std::log10(v))) - (intPlaces - 1);
        v /= std::pow(10.0, exponent);
        Decimal r = roundDecimal(toDecimal(v), int(fracPh.size()));
        if (r.pointPos > intPlaces) { // rounding carried into a new digit
            ++exponent;
            v /= 10.0;
        }
    }

    const Decimal num = roundDecimal(toDecimal(v), int(fracPh.size()));
    QString ints = intDigits(num);
    const QString frac = fracDigits(num, int(fracPh.size()));

    QString out;
    // A value that rounds to zero shows no sign ("-0.00" reads as a different number).
    if (withSign && value < 0 && !num.digits.isEmpty())
        out += QLatin1Char('-');

    // Integer part: fill placeholders from the right; surplus digits go to the first.
    QList<int> intPh;
    for (int i = 0; i < intEnd; ++i)
        if (isDigitPlaceholder(toks[i]))
            intPh << i;
    QHash<int, QString> fill;
    if (!intPh.isEmpty()) {
        int zerosNeeded = 0;
        for (int k = 0; k < intPh.size(); ++k)
            if (toks[intPh[k]].text == QLatin1String("0")) {
                zerosNeeded = int(intPh.size()) - k;
                break;
            }
        while (ints.size() < zerosNeeded)
            ints.prepend(QLatin1Char('0'));
        if (grouping) {
            fill.insert(intPh.last(), groupThousands(ints));
        } else {
            int d = int(ints.size()) - 1;
            for (int k = int(intPh.size()) - 1; k >= 0; --k) {
                if (k == 0)
                    fill.insert(intPh[k], d >= 0 ? ints.left(d + 1) : QString());
                else
                    fill.insert(intPh[k], d >= 0 ? QString(ints.at(d)) : QString());
                --d;
            }
        }
    }

    // Fraction: '#' drops trailing zeros, '0' keeps them.
    QString fracOut = frac;
    for (int k = int(fracPh.size()) - 1; k >= 0; --k) {
        if (toks[fracPh[k]].text == QLatin1String("#") && fracOut.endsWith(QLatin1Char('0')))
            fracOut.chop(1);
        else
            break;
    }

    int fracIdx = 0;
    for (int i = 0; i < toks.size(); ++i) {
        const Tok &t = toks[i];
        if (t.literal) {
            out += t.text;
            continue;
        }
        if (i == expAt) {
            out += t.text;
            const QString sign = toks[i + 1].text;
            if (exponent < 0)
                out += QLatin1Char('-');
            else if (sign == QLatin1String("+"))
                out += QLatin1Char('+');
            int minDigits = 0;
            int j = i + 2;
            for (; j < toks.size() && isDigitPlaceholder(toks[j]); ++j)
                if (toks[j].text == QLatin1String("0"))
                    ++minDigits;
            out += QString::number(std::abs(exponent)).rightJustified(minDigits, QLatin1Char('0'));
            i = j - 1;
            continue;
        }
        if (i < intEnd) {
            if (isDigitPlaceholder(t)) {
                if (grouping && i != intPh.last())
                    continue;
                out += fill.value(i);
            } else if (t.text != QLatin1String(",")) {
                out += t.text;
            }
        } else if (i == decimalAt) {
            out += QLatin1Char('.');
        } else if (isDigitPlaceholder(t)) {
            if (fracIdx < fracOut.size())
                out += fracOut.at(fracIdx);
            ++fracIdx;
        } else if (t.text != QLatin1String(",")) {
            out += t.text;
        }
    }
    return out;
}

// Plain text of a number as VB prints it: up to 15 significant digits, no
// trailing zeros, exponent form only for very large or small magnitudes.
QString plainNumber(double v)
{
    if (v == 0.0)
        return QStringLiteral("0");
    const Decimal d = toDecimal(v);
    QString out = v < 0 ? QStringLiteral("-") : QString();
    if (d.pointPos > 15 || d.pointPos < -14) {
        out += d.digits.left(1);
        if (d.digits.size() > 1)
            out += QLatin1Char('.') + d.digits.mid(1);
        const int e = d.pointPos - 1;
        out += QStringLiteral("E%1%2")
                   .arg(e < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(std::abs(e), 2, 10, QLatin1Char('0'));
        return out;
    }
    QString ints = intDigits(d);
    out += ints.isEmpty() ? QStringLiteral("0") : ints;
    if (d.digits.size() > std::max(d.pointPos, 0))
        out += QLatin1Char('.') + fracDigits(d, int(d.digits.size()) - d.pointPos);
    return out;
}

QString formatDate(const QDateTime &dt, const QString &section, bool hasDate, bool hasTime);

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

QString formatDate(const QDateTime &dt, const QString &fmt, bool hasDate, bool hasTime)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    // Is there an AM/PM marker anywhere? It switches hours to 12-hour form.
    const QString upper = fmt.toUpper();
    const bool twelve = upper.contains(QLatin1String("AM/PM")) || upper.contains(QLatin1String("A/P"))
        || upper.contains(QLatin1String("AMPM"));
    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < fmt.size();) {
        const QChar c = fmt.at(i);
        const QChar lc = c.toLower();
        int run = 1;
        while (i + run < fmt.size() && fmt.at(i + run).toLower() == lc)
            ++run;
        auto startsWithCI = [&](const char *s) {
            return fmt.mid(i, int(qstrlen(s))).compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
        };
        if (c == QLatin1Char('"')) {
            const int end = fmt.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? fmt.size() : end;
            out += fmt.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < fmt.size())
                out += fmt.at(i + 1);
            i += 2;
            continue;
        }
        if (startsWithCI("AM/PM")) {
            const bool pm = time.hour() >= 12;
            const bool lower = fmt.at(i).isLower();
            out += lower ? (pm ? QStringLiteral("pm") : QStringLiteral("am"))
                         : (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
            i += 5;
            continue;
        }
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
        if (lc == QLatin1Char('c')) {
            out += generalDate(dt, hasDate, hasTime);
            i += 1;
            lastWasHour = false;
            continue;
        }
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
            out += QString::number((date.month() - 1) / 3 + 1);
            i += 1;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            if (run == 1)
                out += QString::number(date.dayOfYear());
            else if (run <= 3)
                out += QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0'));
            else
                out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            i += run == 3 ? 2 : run;
            continue;
        }
        if (lc == QLatin1Char('h')) {
            int h = time.hour();
            if (twelve) {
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
    if (placeholders == 0)
        return src;
    // Characters that do not fit the placeholders stay (on the left, or the right with '!').
    QString extra;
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
    static const QRegularExpression re(QStringLiteral("\"[^\"]*\""));
    return re;
}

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

bool dateValue(const QVariant &v, QDateTime *out, bool *hasDate, bool *hasTime)
{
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
    const QStringList sections = splitSections(format);
    if (isDbNull(value)) {
        QString out;
        if (sections.size() >= 4)
            for (const Tok &t : tokenize(sections[3]))
                out += t.text;
        return out;
    }

    const QString lname = format.trimmed().toLower();
    double num = 0;
    QDateTime dt;
    bool hasDate = false, hasTime = false;

    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        if (dateValue(value, &dt, &hasDate, &hasTime))
            return generalDate(dt, hasDate, hasTime);
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (numericValue(value, &num))
            return plainNumber(num);
        return value.toString();
    }

    if (lname == QLatin1String("general number"))
        return numericValue(value, &num) ? plainNumber(num) : value.toString();
    if (lname == QLatin1String("yes/no") || lname == QLatin1String("true/false") || lname == QLatin1String("on/off")) {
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
    if (!named.isEmpty())
        return vbFormat(value, named);

    const bool valueIsText = value.typeId() == QMetaType::QString;
    if (looksLikeTextFormat(sections[0]) && (valueIsText || !looksLikeDateFormat(sections[0])))
        return formatText(value.toString(), sections[0]);

    const bool dateLike = looksLikeDateFormat(sections[0]);
    if (dateLike && dateValue(value, &dt, &hasDate, &hasTime))
        return formatDate(dt, sections[0], hasDate, hasTime);
    if (numericValue(value, &num)) {
        if (num < 0 && sections.size() >= 2 && !sections[1].isEmpty())
            return formatNumberSection(num, sections[1], false);
        if (num == 0 && sections.size() >= 3 && !sections[2].isEmpty())
            return formatNumberSection(num, sections[2], false);
        return formatNumberSection(num, sections[0], true);
    }
    return value.toString();
}

namespace {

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
        if (v > (limit - quint64(d)) / quint64(radix))
            return false;
        v = v * quint64(radix) + quint64(d);
    }
    *value = qint64(v);
    return true;
}

double vbVal(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s += c;
    qint64 whole = 0;
    if (vbRadixLiteral(s, &whole))
        return double(whole);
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
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return 0.0;
    QString num = m.captured(0);
    num.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    return num.toDouble();
}

bool vbIsNumeric(const QVariant &value)
{
    if (isDbNull(value))
        return false;
    if (!value.isValid())
        return true; // VB: IsNumeric(Empty) is True
    double d;
    if (value.typeId() != QMetaType::QString)
        return numericValue(value, &d);
    QString t = value.toString().trimmed();
    if (t.isEmpty())
        return false;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        static const QRegularExpression hex(QStringLiteral("^&[Hh][0-9A-Fa-f]{1,16}$"));
        return hex.match(t).hasMatch();
    }
    if (t.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        static const QRegularExpression oct(QStringLiteral("^&[Oo][0-7]{1,22}$"));
        return oct.match(t).hasMatch();
    }
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2).trimmed();
    static const QRegularExpression re(
        QStringLiteral("^[+-]?\\s*\\$?\\s*(\\d{1,3}(,\\d{3})+|\\d+)?(\\.\\d*)?([eEdD][+-]?\\d+)?\\s*[+-]?$"));
    const auto m = re.match(t);
    if (!m.hasMatch())
        return false;
    // At least one digit in the mantissa.
    return !(m.captured(1).isEmpty() && m.captured(3).size() <= 1);
}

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
    if ((haveDate && !date.isValid()) || (haveTime && !time.isValid()))
        return fail();
    if (ok)
        *ok = true;
    return QDateTime(date, time);
}

bool vbIsDate(const QVariant &value)
{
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
