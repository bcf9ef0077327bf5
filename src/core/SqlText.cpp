/*
 * Quotes pieces of SQL text: values become apostrophe literals. Names are split at dots outside
 * delimited identifiers, and each part is kept when plain or delimited again with the requested
 * quote. delimitedLength and skipBlanks drive the scan in sqlNameParts.
 */
#include <ombRuntime/SqlText.h>

#include <QRegularExpression>

namespace {

const QChar kQuote = QLatin1Char('"');

// The length of the delimited identifier that starts with the quote at from,
// through its closing quote; 0 when it is never closed.
qsizetype delimitedLength(const QString &text, qsizetype from)
{
    // A doubled quote inside the identifier is an escaped quote, not its end: for "a""b" the scan
    // skips the pair and returns 6.
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text.at(i) != kQuote)
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == kQuote) {
            ++i;
            continue;
        }
        return i + 1 - from;
    }
    return 0;
}

qsizetype skipBlanks(const QString &text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

} // namespace

namespace omb {

QString sqlLiteralBody(const QString &value)
{
    QString body = value;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    return body;
}

QString sqlLiteral(const QString &value)
{
    return QLatin1Char('\'') + sqlLiteralBody(value) + QLatin1Char('\'');
}

QString sqlDelimitedName(const QString &name, const QString &quote)
{
    QString doubled = name;
    doubled.replace(quote, quote + quote);
    return quote + doubled + quote;
}

bool isSqlDelimitedName(const QString &text)
{
    return text.startsWith(kQuote) && delimitedLength(text, 0) == text.size();
}

// Splits a dotted name into parts, trimming the blanks around them and keeping delimited parts
// with their quotes: lib . "A.B" gives lib and "A.B". Three inputs give an empty list: an unclosed
// delimited part, a quote inside an undelimited part, or anything but a dot after a delimited
// part.
QStringList sqlNameParts(const QString &name)
{
    QStringList parts;
    qsizetype i = 0;
    const qsizetype n = name.size();
    for (;;) {
        i = skipBlanks(name, i);
        const qsizetype start = i;
        if (i < n && name.at(i) == kQuote) {
            const qsizetype length = delimitedLength(name, i);
            if (length == 0)
                return {};
            parts << name.mid(start, length);
            i = skipBlanks(name, i + length);
        } else {
            while (i < n && name.at(i) != QLatin1Char('.')) {
                if (name.at(i) == kQuote)
                    return {};
                ++i;
            }
            parts << name.mid(start, i - start).trimmed();
        }
        if (i == n)
            return parts;
        if (name.at(i) != QLatin1Char('.'))
            return {};
        ++i;
    }
}

QString sqlName(const QString &name, const QString &quote)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z_][\w$#@]*$)"));
    QStringList parts = sqlNameParts(name);
    // A name that cannot be split is delimited whole.
    if (parts.isEmpty())
        return sqlDelimitedName(name.trimmed(), quote);
    for (QString &part : parts) {
        if (plain.match(part).hasMatch())
            continue;
        if (isSqlDelimitedName(part)) {
            // A delimited part already in double quotes stays as it is when double quotes are
            // requested. For another quote character the part is unwrapped and its doubled quotes
            // undoubled before it is delimited again.
            if (quote == QString(kQuote))
                continue;
            part = part.mid(1, part.size() - 2).replace(QStringLiteral("\"\""), QString(kQuote));
        }
        part = sqlDelimitedName(part, quote);
    }
    return parts.join(QLatin1Char('.'));
}

QString db2Name(const QString &name)
{
    // Names made only of upper-case letters, digits, underscores and @, # or $, not starting with
    // a digit or underscore, pass unchanged; "Order" or "A-B" come back delimited.
    static const QRegularExpression ordinary(QStringLiteral("^[A-Z@#$][A-Z0-9_@#$]*$"));
    if (ordinary.match(name).hasMatch())
        return name;
    return sqlDelimitedName(name);
}

} // namespace omb
