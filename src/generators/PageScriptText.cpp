/*
 * Turns text the page writer did not produce into forms that can go into a server page: VBScript
 * string expressions, HTML entities, identifier parts, and connection texts whose password value
 * is read at run time instead of written out. The connection functions share one parser, pairs,
 * which records where each key and value lies in the original text. connectionExpression then cuts
 * the text at those positions, so every other character of the connection text is kept exactly as
 * it was.
 */
#include "PageScriptText.h"

#include <QRegularExpression>
#include <QStringList>

namespace PageScriptText {

namespace {

// A server page ends its script block at the first "%>", inside a string
// too: the two characters are never written side by side in a literal.
QString quoted(const QString &line)
{
    // Quotes are doubled before "%>" is split, because the split adds quotes of its own that must
    // stay single: a"%>b becomes a""%>b, then a""%" & ">b, and finally "a""%" & ">b".
    QString body = line;
    body.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    body.replace(QStringLiteral("%>"), QStringLiteral("%\" & \">"));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

// One key=value pair of a connection text, by its position in the text.
struct Pair
{
    qsizetype start = 0; // first character of the key
    qsizetype valueStart = 0; // first character after '='
    qsizetype end = 0; // one past the value (the ';' or the end)
    QString key;
};

// The pairs of an ODBC connection text; a value in braces may hold ';'.
QList<Pair> pairs(const QString &text)
{
    QList<Pair> result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        Pair p;
        p.start = i;
        // A key runs up to '=' or ';'. A segment with no '=', such as a bare ";;", still yields a
        // pair, with an empty key and its value span empty.
        while (i < n && text[i] != QLatin1Char('=') && text[i] != QLatin1Char(';'))
            ++i;
        p.key = text.mid(p.start, i - p.start).trimmed();
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            p.valueStart = i;
            // The blanks are skipped only to find a brace; valueStart stays before them, so a
            // replaced value takes its leading blanks with it.
            while (i < n && text[i] == QLatin1Char(' '))
                ++i;
            if (i < n && text[i] == QLatin1Char('{')) {
                ++i;
                while (i < n) {
                    if (text[i] == QLatin1Char('}')) {
                        // Inside braces "}}" stands for one '}' and does not end the value: in
                        // PWD={a}}b;c} the value runs to the last brace, ';' included.
                        if (i + 1 < n && text[i + 1] == QLatin1Char('}')) {
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    ++i;
                }
            }
            // Whatever follows the closing brace, up to the next ';', still belongs to this
            // value's span.
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
        } else {
            p.valueStart = i;
        }
        p.end = i;
        result << p;
        // A ';' at the very end starts no further pair, because the loop stops at n; empty text
        // yields no pairs at all.
        if (i < n)
            ++i; // the ';'
    }
    return result;
}

bool isPasswordKey(const QString &key)
{
    // The key was trimmed, so " pwd " matches as well.
    return key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString vbString(const QString &text)
{
    // "\r\n" comes first among the alternatives, so a Windows line break counts as one break and
    // not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    QStringList parts;
    for (const QString &line : lines)
        parts << quoted(line);
    // Empty text still gives one empty line, so the result is "" rather than nothing.
    return parts.join(QStringLiteral(" & vbCrLf & "));
}

QString html(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString identifierPart(const QString &name)
{
    QString out = name.trimmed();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Only ASCII letters, digits and '_' are kept, so accented letters also become '_'. A name
        // of blanks only gives an empty part.
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok)
            c = QLatin1Char('_');
    }
    return out;
}

QString passwordVariable()
{
    return QStringLiteral("ConnectionPassword");
}

bool hasPassword(const QString &connection)
{
    for (const Pair &p : pairs(connection))
        if (isPasswordKey(p.key))
            return true;
    return false;
}

QString connectionExpression(const QString &connection)
{
    QStringList pieces;
    qsizetype literalStart = 0;
    for (const Pair &p : pairs(connection)) {
        if (!isPasswordKey(p.key))
            continue;
        // For "DSN=x;PWD=secret;UID=u" the PWD pair has valueStart 10 and end 16. The pieces are
        // "DSN=x;PWD=", then Application("ConnectionPassword"), then ";UID=u".
        pieces << vbString(connection.mid(literalStart, p.valueStart - literalStart));
        pieces << QStringLiteral("Application(\"%1\")").arg(passwordVariable());
        literalStart = p.end;
    }
    // When a password value ends the text, nothing follows it and no empty literal is added. Text
    // with no password, or empty text, becomes a single literal.
    if (literalStart < connection.size() || pieces.isEmpty())
        pieces << vbString(connection.mid(literalStart));
    return pieces.join(QStringLiteral(" & "));
}

} // namespace PageScriptText
