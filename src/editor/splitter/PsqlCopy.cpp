/*
 * Tells whether a COPY statement or psql's \copy meta-command reads data lines that follow it in
 * the script. statementReadsData scans SQL words for COPY first, and then for STDIN or STDOUT
 * straight after FROM. slashCopyReadsData walks the \copy arguments with ArgumentTokens, which
 * keeps a position between calls and is told the delimiters and quotes for each part. The parts
 * come in this order: optional BINARY, a table name or a parenthesised query, an optional column
 * list, then FROM or TO and the source.
 */
#include "PsqlCopy.h"

#include <ombRuntime/SqlWordReader.h>

namespace {

// psql's own division of a meta-command's arguments (its strtokx): tokens
// apart by white space; each delimiter character a token of its own; a quoted
// token from its quote to the matching one, doubled quotes (and an escape
// character's next) inside; any other token runs to white space, a delimiter
// or a quote.
class ArgumentTokens
{
public:
    explicit ArgumentTokens(QStringView s)
        : m_s(s)
    {
    }
    // The next token, or a null view at the end.
    QStringView next(QLatin1StringView delimiters, QLatin1StringView quotes, bool backslashes = false)
    {
        const qsizetype n = m_s.size();
        while (m_at < n && isWhite(m_s.at(m_at)))
            ++m_at;
        if (m_at >= n)
            return {};
        const qsizetype from = m_at;
        const QChar c = m_s.at(m_at);
        if (delimiters.contains(c)) {
            ++m_at;
            return m_s.mid(from, 1);
        }
        // E'...' takes backslash escapes where quoted texts of SQL are read.
        bool escapes = backslashes;
        qsizetype quote = m_at;
        // E is taken as an escape-string prefix only where single quotes are quoted text and a
        // quote follows at once.
        if (quotes.contains(QLatin1Char('\'')) && (c == QLatin1Char('E') || c == QLatin1Char('e')) && m_at + 1 < n
            && m_s.at(m_at + 1) == QLatin1Char('\'')) {
            escapes = true;
            quote = m_at + 1;
        }
        if (quotes.contains(m_s.at(quote))) {
            const QChar q = m_s.at(quote);
            m_at = quote + 1;
            while (m_at < n) {
                const QChar d = m_s.at(m_at++);
                // With escapes on, a backslash skips the next character, so E'a\'b' stays one
                // token; an unterminated quote runs to the end.
                if (escapes && d == QLatin1Char('\\') && m_at < n) {
                    ++m_at;
                } else if (d == q) {
                    if (m_at < n && m_s.at(m_at) == q)
                        ++m_at;
                    else
                        break;
                }
            }
            return m_s.mid(from, m_at - from);
        }
        while (
            m_at < n && !isWhite(m_s.at(m_at)) && !delimiters.contains(m_s.at(m_at)) && !quotes.contains(m_s.at(m_at)))
            ++m_at;
        return m_s.mid(from, m_at - from);
    }

private:
    static bool isWhite(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    }

    QStringView m_s;
    qsizetype m_at = 0;
};

bool is(QStringView token, const char *word)
{
    return token.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
}

} // namespace

bool PsqlCopy::statementReadsData(QStringView statement)
{
    using Kind = omb::SqlWordReader::Kind;
    omb::SqlWordReader words(statement);
    words.next();
    if (!words.isWord(QLatin1StringView("COPY")))
        return false;
    bool afterFrom = false;
    while (words.next() != Kind::End) {
        if (afterFrom && (words.isWord(QLatin1StringView("STDIN")) || words.isWord(QLatin1StringView("STDOUT"))))
            return true;
        // Only the word right after FROM counts, so COPY t TO STDOUT is false because its STDOUT
        // follows TO.
        afterFrom = words.isWord(QLatin1StringView("FROM"));
    }
    return false;
}

bool PsqlCopy::slashCopyReadsData(QStringView arguments, bool backslashEscapes)
{
    const QLatin1StringView nameDelimiters(".,()");
    const QLatin1StringView nameQuote("\"");
    ArgumentTokens tokens(arguments);
    QStringView token = tokens.next(nameDelimiters, nameQuote);
    if (token.isNull())
        return false;
    if (is(token, "binary")) {
        token = tokens.next(nameDelimiters, nameQuote);
        if (token.isNull())
            return false;
    }
    if (token.startsWith(QLatin1Char('('))) {
        for (int parens = 1; parens > 0;) {
            // A query is counted by its own parentheses and reads both quote kinds, so a "("
            // inside a literal never counts; an unbalanced query returns false.
            token = tokens.next(QLatin1StringView("()"), QLatin1StringView("\"'"), backslashEscapes);
            if (token.isNull())
                return false;
            if (token.startsWith(QLatin1Char('(')))
                ++parens;
            else if (token.startsWith(QLatin1Char(')')))
                --parens;
        }
    }
    // Here the token follows the first name, or it is FROM or TO after a query.
    token = tokens.next(nameDelimiters, nameQuote);
    if (token.isNull())
        return false;
    if (token.startsWith(QLatin1Char('.'))) {
        // schema . table
        if (tokens.next(nameDelimiters, nameQuote).isNull())
            return false;
        token = tokens.next(nameDelimiters, nameQuote);
        if (token.isNull())
            return false;
    }
    if (token.startsWith(QLatin1Char('('))) {
        // The column list, to its ")".
        do {
            // Only "(" and ")" delimit here, so a,b is a single token and the loop just seeks the
            // ")".
            token = tokens.next(QLatin1StringView("()"), nameQuote);
            if (token.isNull())
                return false;
        } while (!token.startsWith(QLatin1Char(')')));
        token = tokens.next(nameDelimiters, nameQuote);
        if (token.isNull())
            return false;
    }
    const bool from = is(token, "from");
    if (!from && !is(token, "to"))
        return false;
    // The source is split at ";" with single quotes kept, so a quoted 'stdin' never equals stdin,
    // and only a bare FROM stdin or stdout reads data.
    token = tokens.next(QLatin1StringView(";"), QLatin1StringView("'"));
    return from && (is(token, "stdin") || is(token, "stdout"));
}
