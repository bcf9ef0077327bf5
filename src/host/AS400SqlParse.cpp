// The line breaker of texts rebuilt from the host catalog.
#include "AS400Utils.h"

#include "SqlScan.h"

// Quoted text runs up to the position SqlScan::quotedEnd reports and is copied whole, so a ";" or
// a keyword inside a literal or delimited name causes no break.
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
            const qsizetype end = SqlScan::quotedEnd(text, i);
            out += QStringView(text).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            // A "--" comment with no line feed after it runs to the end of the text. The line feed
            // itself is copied by the last branch on the next turn.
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
        } else if (SqlScan::isNameChar(c)) {
            qsizetype end = i;
            // The whole run of name characters is one word, so "SELECTED" or "MYFROM" never
            // matches. The match is case-sensitive, so "select" is left where it is.
            while (end < n && SqlScan::isNameChar(text.at(end)))
                ++end;
            const QStringView word = QStringView(text).mid(i, end - i);
            if (word == QLatin1String("SELECT")) {
                out += crlf + QStringLiteral(" SELECT");
            } else if (word == QLatin1String("FROM") || word == QLatin1String("WHERE")) {
                out += crlf + QStringLiteral("   ") + word.toString();
            } else if (word == QLatin1String("ORDER") && QStringView(text).mid(end, 3) == QLatin1String(" BY")
                && (end + 3 >= n || !SqlScan::isNameChar(text.at(end + 3)))) {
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
