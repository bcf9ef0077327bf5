/*
 * Reads SQL text one token at a time. Each read() skips spaces and comments, records the token's
 * start in m_from, advances m_at past the token, and stores its kind in m_kind. The following are
 * each taken as one token, so words inside them are never seen as words: quoted literals and
 * names, prefixed literals, dollar-quoted strings, $n parameters, numbers, and (when asked) a
 * parenthesized group. skipGroup walks a group with read(false) and then restores m_from to the
 * opening parenthesis.
 */
#include <ombRuntime/SqlWordReader.h>

namespace omb {

namespace {

// PostgreSQL's identifier characters: a word begins with a letter, "_" or any
// character past ASCII, and goes on with those, digits and "$".
bool identStart(QChar c)
{
    // Every UTF-16 unit at or above 0x80 passes, so both halves of a surrogate pair count as word
    // characters.
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool identChar(QChar c)
{
    return identStart(c) || isDigit(c) || c == QLatin1Char('$');
}

} // namespace

SqlWordReader::Kind SqlWordReader::read(bool groups)
{
    skipSpaceAndComments();
    // The start is recorded after the skip, so leading comments never belong to the token.
    m_from = m_at;
    const qsizetype n = m_sql.size();
    // At the end the position stays at the text size, so every further read returns End.
    if (m_at >= n)
        return m_kind = Kind::End;
    const QChar c = m_sql.at(m_at);
    if (identStart(c)) {
        while (m_at < n && identChar(m_sql.at(m_at)))
            ++m_at;
        // A lone letter before a quote is the literal's prefix (E'...', B'...',
        // X'...', N'...', U&'...', U&"..."): the lexer takes the longer match.
        if (m_at - m_from == 1 && m_at < n) {
            const QChar q = m_sql.at(m_at);
            if (q == QLatin1Char('\'') && QLatin1StringView("EeBbXxNn").contains(c)) {
                // Only the E prefix turns on backslash escapes. In E'a\'b' the escaped quote does
                // not close the literal.
                skipQuoted(m_at, c == QLatin1Char('E') || c == QLatin1Char('e'));
                return m_kind = Kind::Literal;
            }
            if ((c == QLatin1Char('U') || c == QLatin1Char('u')) && q == QLatin1Char('&') && m_at + 1 < n
                && (m_sql.at(m_at + 1) == QLatin1Char('\'') || m_sql.at(m_at + 1) == QLatin1Char('"'))) {
                const bool literal = m_sql.at(m_at + 1) == QLatin1Char('\'');
                // The quote sits one past the ampersand, and a U& string is read without backslash
                // escapes.
                skipQuoted(m_at + 1, false);
                return m_kind = literal ? Kind::Literal : Kind::QuotedName;
            }
        }
        return m_kind = Kind::Word;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        skipQuoted(m_at, false);
        return m_kind = c == QLatin1Char('\'') ? Kind::Literal : Kind::QuotedName;
    }
    if (c == QLatin1Char('$')) {
        // A valid $tag$ opener wins. Otherwise $ followed by digits, as in $1, is a parameter, and
        // any other $ is a one-character Other token.
        if (const qsizetype end = dollarQuoteEnd(); end >= 0) {
            m_at = end;
            return m_kind = Kind::DollarQuote;
        }
        ++m_at;
        if (m_at < n && isDigit(m_sql.at(m_at))) {
            while (m_at < n && isDigit(m_sql.at(m_at)))
                ++m_at;
            return m_kind = Kind::Parameter;
        }
        return m_kind = Kind::Other;
    }
    if (isDigit(c) || (c == QLatin1Char('.') && m_at + 1 < n && isDigit(m_sql.at(m_at + 1)))) {
        // Dots are taken along with digits, so 1.2.3 is read as one number token.
        while (m_at < n && (isDigit(m_sql.at(m_at)) || m_sql.at(m_at) == QLatin1Char('.')))
            ++m_at;
        // An exponent belongs to the number only with its digits.
        if (m_at + 1 < n && (m_sql.at(m_at) == QLatin1Char('e') || m_sql.at(m_at) == QLatin1Char('E'))) {
            // Example: in 1e+5 the exponent is consumed. In 1ex, or 1e at the end of the text, the
            // e is left to start the next token.
            qsizetype k = m_at + 1;
            if (k < n && (m_sql.at(k) == QLatin1Char('+') || m_sql.at(k) == QLatin1Char('-')))
                ++k;
            if (k < n && isDigit(m_sql.at(k))) {
                m_at = k;
                while (m_at < n && isDigit(m_sql.at(m_at)))
                    ++m_at;
            }
        }
        return m_kind = Kind::Number;
    }
    if (groups && c == QLatin1Char('(')) {
        // With groups on, a parenthesis and everything up to its matching close form a single
        // token.
        skipGroup();
        return m_kind = Kind::Group;
    }
    ++m_at;
    return m_kind = Kind::Other;
}

void SqlWordReader::skipSpaceAndComments()
{
    const qsizetype n = m_sql.size();
    while (m_at < n) {
        const QChar c = m_sql.at(m_at);
        const QChar d = m_at + 1 < n ? m_sql.at(m_at + 1) : QChar();
        if (c.isSpace()) {
            ++m_at;
        } else if (c == QLatin1Char('-') && d == QLatin1Char('-')) {
            // The line break itself is left for the space branch to skip.
            while (m_at < n && m_sql.at(m_at) != QLatin1Char('\n') && m_sql.at(m_at) != QLatin1Char('\r'))
                ++m_at;
        } else if (c == QLatin1Char('/') && d == QLatin1Char('*')) {
            // Nested, as PostgreSQL reads them: "/*/" opens and closes nothing.
            int depth = 1;
            m_at += 2;
            // An unclosed comment runs to the end of the text.
            while (m_at < n && depth > 0) {
                const QChar e = m_sql.at(m_at);
                const QChar f = m_at + 1 < n ? m_sql.at(m_at + 1) : QChar();
                if (e == QLatin1Char('*') && f == QLatin1Char('/')) {
                    --depth;
                    m_at += 2;
                } else if (e == QLatin1Char('/') && f == QLatin1Char('*')) {
                    ++depth;
                    m_at += 2;
                } else {
                    ++m_at;
                }
            }
        } else {
            return;
        }
    }
}

void SqlWordReader::skipQuoted(qsizetype quote, bool backslashes)
{
    const qsizetype n = m_sql.size();
    // A doubled quote character is an escaped quote and stays inside. With backslashes on, the
    // character after a backslash is skipped, whatever it is.
    const QChar q = m_sql.at(quote);
    m_at = quote + 1;
    while (m_at < n) {
        const QChar c = m_sql.at(m_at++);
        if (backslashes && c == QLatin1Char('\\')) {
            ++m_at;
        } else if (c == q) {
            if (m_at < n && m_sql.at(m_at) == q)
                ++m_at;
            else
                return;
        }
    }
    // An unclosed quote consumes the rest of the text.
    m_at = n;
}

// Returns the position just past the closing tag, the text size when the tag never closes, or -1
// when no opener starts here. m_at is not moved. Example: for $a$x$a$ at 0, the tag is $a$, found
// again at 4, giving 7.
qsizetype SqlWordReader::dollarQuoteEnd() const
{
    // $$ or $tag$, the tag a word without "$" that begins with no digit.
    const qsizetype n = m_sql.size();
    qsizetype j = m_at + 1;
    // A digit right after $ fails identStart, so j stays at m_at + 1. That position is not $, so
    // $1 is never read as a tag.
    if (j < n && identStart(m_sql.at(j))) {
        while (j < n && m_sql.at(j) != QLatin1Char('$') && identChar(m_sql.at(j)))
            ++j;
    }
    if (j >= n || m_sql.at(j) != QLatin1Char('$'))
        return -1;
    const QStringView tag = m_sql.mid(m_at, j + 1 - m_at);
    const qsizetype close = m_sql.indexOf(tag, j + 1);
    return close < 0 ? n : close + tag.size();
}

void SqlWordReader::skipGroup()
{
    // Expects m_at on an opening parenthesis. Each ( raises the depth and each ) lowers it,
    // stopping after the ) that returns it to zero. Quotes, comments and dollar quotes are
    // consumed whole by read(false), so parentheses inside them are not counted. An unbalanced
    // group runs to the end.
    const qsizetype from = m_at;
    const qsizetype n = m_sql.size();
    int depth = 0;
    while (m_at < n) {
        skipSpaceAndComments();
        if (m_at >= n)
            break;
        const QChar c = m_sql.at(m_at);
        if (c == QLatin1Char('(')) {
            ++depth;
            ++m_at;
        } else if (c == QLatin1Char(')')) {
            ++m_at;
            if (--depth == 0)
                break;
        } else {
            read(false);
        }
    }
    // The nested read calls overwrote m_from, so it is reset to the opening parenthesis. read()
    // then stores the Group kind.
    m_from = from;
}

} // namespace omb
