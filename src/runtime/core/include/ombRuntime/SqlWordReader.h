#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QLatin1StringView>
#include <QStringView>

namespace omb {

// A statement's tokens at its top level, one at a time, as PostgreSQL's lexer
// divides them (psql's lexer is the same): a word, a literal ('...', and
// E'...' with backslash escapes, B'...', X'...', N'...', U&'...'), a quoted
// name ("..." and U&"..."), a dollar quote ($$...$$, $tag$...$tag$), a number,
// a parameter ($1), a group (a "(" with everything up to its own ")", whatever
// literals, names, dollar quotes and comments it holds), or one character of
// anything else. White space and comments ("--" to the line's end, "/* */"
// nested) separate tokens and are no token. A literal, name, dollar quote or
// group left open runs to the text's end.
//
// Who decides on a statement by its words (the COPY the program refuses to
// send, the COPY after which psql reads data lines) reads them here, so that
// a word inside a literal, a name or a group is never taken for one of them.
class OMB_RUNTIME_EXPORT SqlWordReader
{
public:
    enum class Kind { End, Word, Literal, QuotedName, DollarQuote, Number, Parameter, Group, Other };

    explicit SqlWordReader(QStringView sql)
        : m_sql(sql)
    {
    }
    // The reader keeps a view of the text: a text that dies at once would leave it none.
    explicit SqlWordReader(QString &&) = delete;

    // Reads the next token and answers its kind; End, and again End, after the last.
    Kind next() { return read(true); }
    Kind kind() const { return m_kind; }
    // The token's text as written (a group with its parentheses).
    QStringView text() const { return m_sql.mid(m_from, m_at - m_from); }
    // Whether the token is the word, compared as PostgreSQL compares an
    // unquoted word: in any case. word is given in upper case ASCII.
    bool isWord(QLatin1StringView word) const
    {
        return m_kind == Kind::Word && text().compare(word, Qt::CaseInsensitive) == 0;
    }

private:
    // One token; a "(" or ")" is one character of its own where groups is false.
    Kind read(bool groups);
    void skipSpaceAndComments();
    void skipQuoted(qsizetype quote, bool backslashes);
    // At a "$": the end of the dollar quote it opens, or -1 where it opens none.
    qsizetype dollarQuoteEnd() const;
    void skipGroup();

    QStringView m_sql;
    qsizetype m_at = 0;
    qsizetype m_from = 0;
    Kind m_kind = Kind::End;
};

} // namespace omb
