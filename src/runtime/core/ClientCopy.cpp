#include <ombRuntime/ClientCopy.h>

namespace omb {

namespace {

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Reads the statement's tokens at the top level, passing over white space,
// comments, literals, quoted names and what lies between parentheses.
class TopLevel
{
public:
    explicit TopLevel(QStringView sql)
        : m_sql(sql)
    {
    }

    // The next unquoted word at depth 0, in upper case; empty at the end.
    // Anything else met on the way (a name in quotes, a literal, a
    // parenthesis' contents, punctuation) counts as a token that is no word.
    QString next(bool *word)
    {
        *word = false;
        skipBlank();
        const qsizetype n = m_sql.size();
        if (m_at >= n)
            return {};
        const QChar c = m_sql.at(m_at);
        if (wordChar(c)) {
            const qsizetype from = m_at;
            while (m_at < n && wordChar(m_sql.at(m_at)))
                ++m_at;
            // E'...', U&'...' and the like: a lone letter before it belongs to the literal.
            if (m_at - from == 1 && QLatin1StringView("EeBbXxNnUu").contains(c) && m_at < n
                && (m_sql.at(m_at) == QLatin1Char('\'')
                    || (m_sql.at(m_at) == QLatin1Char('&') && (c == QLatin1Char('U') || c == QLatin1Char('u'))))) {
                skipQuoted(m_sql.at(m_at) == QLatin1Char('&') ? 1 : 0,
                    m_at - from == 1 && (c == QLatin1Char('E') || c == QLatin1Char('e')));
                return QStringLiteral("'");
            }
            *word = true;
            return m_sql.mid(from, m_at - from).toString().toUpper();
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            skipQuoted(0, false);
            return QString(c);
        }
        if (c == QLatin1Char('$')) {
            const qsizetype close = dollarEnd();
            if (close > m_at) {
                m_at = close;
                return QStringLiteral("$");
            }
        }
        if (c == QLatin1Char('(')) {
            skipParentheses();
            return QStringLiteral("(");
        }
        ++m_at;
        return QString(c);
    }

private:
    void skipBlank()
    {
        const qsizetype n = m_sql.size();
        while (m_at < n) {
            const QChar c = m_sql.at(m_at);
            const QChar d = m_at + 1 < n ? m_sql.at(m_at + 1) : QChar();
            if (c.isSpace()) {
                ++m_at;
            } else if (c == QLatin1Char('-') && d == QLatin1Char('-')) {
                while (m_at < n && m_sql.at(m_at) != QLatin1Char('\n') && m_sql.at(m_at) != QLatin1Char('\r'))
                    ++m_at;
            } else if (c == QLatin1Char('/') && d == QLatin1Char('*')) {
                int depth = 0;
                do {
                    if (m_sql.mid(m_at, 2) == QLatin1StringView("/*")) {
                        ++depth;
                        m_at += 2;
                    } else if (m_sql.mid(m_at, 2) == QLatin1StringView("*/")) {
                        --depth;
                        m_at += 2;
                    } else {
                        ++m_at;
                    }
                } while (depth > 0 && m_at < n);
            } else {
                return;
            }
        }
    }

    // From a quote (after skip characters of a prefix such as "&"): past its
    // closing quote, doubled quotes (and with backslashes, escaped ones) inside.
    void skipQuoted(qsizetype skip, bool backslashes)
    {
        m_at += skip;
        const qsizetype n = m_sql.size();
        if (m_at >= n)
            return;
        const QChar q = m_sql.at(m_at++);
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
    }

    // At a "$": the end of the dollar quote it opens, or m_at when it opens none.
    qsizetype dollarEnd() const
    {
        const qsizetype n = m_sql.size();
        qsizetype j = m_at + 1;
        while (j < n && m_sql.at(j) != QLatin1Char('$')
            && (m_sql.at(j).isLetterOrNumber() || m_sql.at(j) == QLatin1Char('_')))
            ++j;
        if (j >= n || m_sql.at(j) != QLatin1Char('$') || (j > m_at + 1 && m_sql.at(m_at + 1).isDigit()))
            return m_at;
        const QStringView tag = m_sql.mid(m_at, j + 1 - m_at);
        const qsizetype close = m_sql.indexOf(tag, j + 1);
        return close < 0 ? n : close + tag.size();
    }

    void skipParentheses()
    {
        int depth = 0;
        const qsizetype n = m_sql.size();
        while (m_at < n) {
            skipBlank();
            if (m_at >= n)
                return;
            const QChar c = m_sql.at(m_at);
            if (c == QLatin1Char('(')) {
                ++depth;
                ++m_at;
            } else if (c == QLatin1Char(')')) {
                ++m_at;
                if (--depth == 0)
                    return;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                skipQuoted(0,
                    m_at > 0 && (m_sql.at(m_at - 1) == QLatin1Char('E') || m_sql.at(m_at - 1) == QLatin1Char('e'))
                        && (m_at < 2 || !wordChar(m_sql.at(m_at - 2))));
            } else if (c == QLatin1Char('$') && dollarEnd() > m_at) {
                m_at = dollarEnd();
            } else {
                ++m_at;
            }
        }
    }

    QStringView m_sql;
    qsizetype m_at = 0;
};

} // namespace

ClientCopy clientCopyOf(QStringView sql)
{
    TopLevel tokens(sql);
    bool word = false;
    if (tokens.next(&word) != QLatin1String("COPY") || !word)
        return ClientCopy::None;
    // COPY [BINARY] name [(columns)] | (query)  FROM | TO  STDIN | STDOUT | 'file' | PROGRAM '...'
    for (;;) {
        const QString t = tokens.next(&word);
        if (t.isEmpty())
            return ClientCopy::None;
        if (!word || (t != QLatin1String("FROM") && t != QLatin1String("TO")))
            continue;
        // PostgreSQL takes either word either way: both name the client.
        const QString target = tokens.next(&word);
        if (word && (target == QLatin1String("STDIN") || target == QLatin1String("STDOUT")))
            return t == QLatin1String("FROM") ? ClientCopy::FromClient : ClientCopy::ToClient;
        return ClientCopy::None;
    }
}

QString unservedStatement(QStringView sql)
{
    switch (clientCopyOf(sql)) {
    case ClientCopy::FromClient:
        return QStringLiteral("COPY ... FROM STDIN reads its rows from the program over the connection itself, in a "
                              "way of the server's own that the program cannot serve, so the statement was not sent. "
                              "Write the rows with INSERT statements (pg_dump --inserts writes a dump so), or run the "
                              "script with psql.");
    case ClientCopy::ToClient:
        return QStringLiteral("COPY ... TO STDOUT writes its rows to the program over the connection itself, in a "
                              "way of the server's own that the program cannot serve, so the statement was not sent. "
                              "Read the rows with the query itself (SELECT ...), or run the statement with psql.");
    case ClientCopy::None:
        break;
    }
    return {};
}

} // namespace omb
