// The line breaker of texts rebuilt from the host catalog.
#include "AS400Utils.h"

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#')
        || c == QLatin1Char('@');
}

// The end (exclusive) of the quoted token that starts at `at`; a doubled quote stays inside.
qsizetype quotedEnd(const QString &text, qsizetype at)
{
    const QChar quote = text.at(at);
    qsizetype i = at + 1;
    while (i < text.size()) {
        if (text.at(i) == quote) {
            if (i + 1 < text.size() && text.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

} // namespace

QString AS400Utils::SQLParse(const QString &text)
{
    const QString crlf = QStringLiteral("\r\n");
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = quotedEnd(text, i);
            out += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = n;
            out += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            out += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(';')) {
            out += QLatin1Char(';') + crlf;
            ++i;
        } else if (isWordChar(c)) {
            qsizetype end = i;
            while (end < n && isWordChar(text.at(end)))
                ++end;
            const QStringView word = QStringView(text).mid(i, end - i);
            if (word == QLatin1String("SELECT")) {
                out += crlf + QStringLiteral(" SELECT");
            } else if (word == QLatin1String("FROM") || word == QLatin1String("WHERE")) {
                out += crlf + QStringLiteral("   ") + word.toString();
            } else if (word == QLatin1String("ORDER") && QStringView(text).mid(end, 3) == QLatin1String(" BY")
                && (end + 3 >= n || !isWordChar(text.at(end + 3)))) {
                out += crlf + QStringLiteral("   ORDER BY");
                end += 3;
            } else {
                out += word;
            }
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
