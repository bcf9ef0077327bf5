#pragma once
// How an export's file is made as the wizard makes it, and how, read back, it
// is compared with what the grid shows of a value: the same text, or the same
// number or moment as far as the target's own type keeps it. Shared by the
// value tables of the exports.
#include "ExportTypeList.h"
#include "IsamTarget.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace exportchecks {

// A new file of the wizard's export type `entry` (its index in
// ExportTypeList::wizardEntries(), `versionName` its name) for table `name`,
// in a folder `name` of `dir`, named as its reader `reader` expects; `target`
// is null, with `error`, where it cannot be opened.
struct NewTarget
{
    QString file;
    std::unique_ptr<IsamTarget> target;
    QString error;
};
inline NewTarget newTarget(
    const QDir &dir, int entry, const QString &versionName, const QString &name, const QString &reader)
{
    const ExportTypeList::Family family = ExportTypeList::wizardFamily(entry);
    const IsamTarget::Format format = ExportTypeList::targetFormat(family);
    const QString suffix = reader == u"sqlite" || reader == u"px" ? QStringLiteral(".db")
        : reader == u"html"                                       ? QStringLiteral(".htm")
        : reader == u"text"                                       ? QStringLiteral(".txt")
                                                                  : u'.' + reader;
    NewTarget out;
    const QString folder = dir.filePath(name);
    if (!QDir().mkpath(folder)) {
        out.error = QStringLiteral("cannot make ") + folder;
        return out;
    }
    out.file = folder + u'/' + name + suffix;
    if (format == IsamTarget::Format::Access && !IsamTarget::createEmpty(format, out.file, &out.error))
        return out;
    IsamTarget::Options options;
    options.versionName = versionName;
    out.target
        = IsamTarget::open(format, ExportTypeList::targetIsFolder(family) ? folder : out.file, options, &out.error);
    return out;
}

// What a target keeps of a number, beyond what the grid shows.
enum class Keeps {
    Text, // the grid's text itself; a whole double up to 2^53 in its exact digits
    Digits, // a number of the grid's digits (a dBASE N field): the same value as the grid's text
    Binary, // numbers as binary doubles (or a text of the digits a double would round): the same double
};

// A number's exact value: sign, significant digits, power of ten of the last one.
struct Decimal
{
    bool negative = false;
    QString digits;
    int exponent = 0;
    bool operator==(const Decimal &) const = default;
};

inline std::optional<Decimal> decimalOf(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    Decimal d;
    d.digits = m.captured(2) + m.captured(3);
    d.exponent = m.captured(4).toInt() - int(m.captured(3).size());
    while (d.digits.startsWith(u'0'))
        d.digits.remove(0, 1);
    while (d.digits.endsWith(u'0')) {
        d.digits.chop(1);
        ++d.exponent;
    }
    if (d.digits.isEmpty())
        d.exponent = 0;
    d.negative = m.captured(1) == u"-" && !d.digits.isEmpty();
    return d;
}

// The exact digits of a whole double up to 2^53, which the exports write
// where the grid shows fifteen digits; nothing for any other value.
inline std::optional<QString> wholeDigits(std::optional<double> d)
{
    if (!d || !std::isfinite(*d) || *d != std::trunc(*d) || std::abs(*d) > 9007199254740992.0)
        return std::nullopt;
    return QString::number(qint64(*d));
}

// Whether the target's text is the value as the target keeps it: `want` the
// grid's text (or what the target keeps of it), `number` the double itself
// where the value is one.
inline bool sameValue(const QString &want, std::optional<double> number, const QString &got, Keeps keeps)
{
    if (got == want)
        return true;
    const std::optional<QString> whole = wholeDigits(number);
    // A text target writes a number's digits without an exponent where it
    // has one in the grid: the same decimal as the grid's text.
    if (keeps == Keeps::Text)
        return (whole && got == *whole)
            || (number && !got.contains(u'e', Qt::CaseInsensitive) && decimalOf(got)
                && decimalOf(got) == decimalOf(want));
    if (keeps == Keeps::Binary && number) {
        // The same double, in whatever digits the reader gives it ("inf" for an infinity).
        const QByteArray text = got.toLatin1();
        char *end = nullptr;
        const double d = std::strtod(text.constData(), &end);
        return !text.isEmpty() && end == text.constData() + text.size() && d == *number;
    }
    const std::optional<Decimal> g = decimalOf(got);
    const std::optional<Decimal> w = decimalOf(whole ? *whole : want);
    return w && g && *w == *g;
}

// The grid's text of a time or timestamp as a target with `digits` digits of
// a second keeps it: cut to them (never rounded up into the next second, or
// from the day's last millisecond into the next day), the fraction dropped
// where it is zero unless `keepZero` (a worksheet's column format shows it).
// A date alone (the grid's midnight of a timestamp) is that day at 00:00:00.
inline QString keptMoment(const QString &grid, int digits, bool keepZero, bool timestampColumn)
{
    static const QRegularExpression moment(
        QStringLiteral(R"(^(?:(\d{4}-\d\d-\d\d)[T ])?(\d\d:\d\d:\d\d)(?:\.(\d+))?$)"));
    static const QRegularExpression day(QStringLiteral(R"(^\d{4}-\d\d-\d\d$)"));
    if (timestampColumn && day.match(grid).hasMatch())
        return grid + QStringLiteral(" 00:00:00");
    const QRegularExpressionMatch m = moment.match(grid);
    if (!m.hasMatch())
        return grid;
    const QString date = m.captured(1);
    QString fraction = m.captured(3);
    // A target that keeps every digit writes them as the grid shows them;
    // one of milliseconds writes them where they are not zero (dBASE's and
    // Paradox's text, Paradox 5.x's timestamp), or as its column shows them.
    keepZero = keepZero || digits >= 9;
    if (fraction.size() > digits)
        fraction.truncate(digits);
    bool zero = true;
    for (const QChar c : fraction)
        zero = zero && c == u'0';
    QString out = date.isEmpty() ? QString() : date + u' ';
    out += m.captured(2);
    if (!fraction.isEmpty() && (!zero || keepZero))
        out += u'.' + fraction;
    return out;
}

} // namespace exportchecks
