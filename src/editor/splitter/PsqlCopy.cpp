#include "PsqlCopy.h"
#include "SqlDialect.h"

#include <QList>
#include <QString>

namespace {

struct Token
{
    enum Kind { Word, Name, String, Number, Punct } kind = Punct;
    QString text; // a word in upper case; punctuation as written
    bool is(const char *word) const { return kind == Word && text == QLatin1String(word); }
    bool punct(char c) const { return kind == Punct && text.size() == 1 && text.at(0) == QLatin1Char(c); }
};

// The statement's tokens as PostgreSQL's lexer makes them, enough for COPY's
// grammar: words, quoted names, strings (with their E, U&, B and X forms and
// dollar quotes), numbers and single punctuation.
QList<Token> tokens(QStringView s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto quoted = [&](qsizetype from, QChar q, bool backslashes) {
        qsizetype j = from + 1;
        while (j < n) {
            if (backslashes && s.at(j) == QLatin1Char('\\')) {
                j += 2;
                continue;
            }
            if (s.at(j) == q) {
                if (j + 1 < n && s.at(j + 1) == q) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    };
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            i = quoted(i, c, false);
            out << Token { Token::String, {} };
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = quoted(i, c, false);
            out << Token { Token::Name, s.mid(i + 1, std::max<qsizetype>(0, end - i - 2)).toString() };
            i = end;
        } else if (c == QLatin1Char('$')) {
            qsizetype j = i + 1;
            while (j < n && pgIdentChar(s.at(j)) && s.at(j) != QLatin1Char('$'))
                ++j;
            if (j < n && s.at(j) == QLatin1Char('$') && !(j > i + 1 && s.at(i + 1).isDigit())) {
                const QStringView tag = s.mid(i, j + 1 - i);
                const qsizetype close = s.indexOf(tag, j + 1);
                i = close < 0 ? n : close + tag.size();
                out << Token { Token::String, {} };
            } else {
                out << Token { Token::Punct, QString(c) };
                i = j;
            }
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (pgIdentChar(s.at(j)) || s.at(j) == QLatin1Char('.')))
                ++j;
            out << Token { Token::Number, s.mid(i, j - i).toString() };
            i = j;
        } else if (pgIdentStart(c)) {
            qsizetype j = i;
            while (j < n && pgIdentChar(s.at(j)))
                ++j;
            const QString word = s.mid(i, j - i).toString().toUpper();
            // A lone letter before a quote makes a string of another kind.
            if (j < n && s.at(j) == QLatin1Char('\'')
                && (word == QLatin1String("E") || word == QLatin1String("B") || word == QLatin1String("X")
                    || word == QLatin1String("N"))) {
                i = quoted(j, s.at(j), word == QLatin1String("E"));
                out << Token { Token::String, {} };
            } else if (word == QLatin1String("U") && j + 1 < n && s.at(j) == QLatin1Char('&')
                && (s.at(j + 1) == QLatin1Char('\'') || s.at(j + 1) == QLatin1Char('"'))) {
                const qsizetype end = quoted(j + 1, s.at(j + 1), false);
                out << Token { s.at(j + 1) == QLatin1Char('"') ? Token::Name : Token::String, {} };
                i = end;
            } else {
                out << Token { Token::Word, word };
                i = j;
            }
        } else {
            out << Token { Token::Punct, QString(c) };
            ++i;
        }
    }
    return out;
}

class Parser
{
public:
    explicit Parser(QList<Token> t)
        : m_t(std::move(t))
    {
    }
    bool atEnd() const { return m_at >= m_t.size(); }
    const Token &peek() const
    {
        static const Token none;
        return atEnd() ? none : m_t.at(m_at);
    }
    bool word(const char *w)
    {
        if (peek().is(w)) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool punct(char c)
    {
        if (!atEnd() && peek().punct(c)) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool string()
    {
        if (!atEnd() && peek().kind == Token::String) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool name()
    {
        if (!atEnd() && (peek().kind == Token::Word || peek().kind == Token::Name)) {
            ++m_at;
            return true;
        }
        return false;
    }
    // name [, name ...]
    bool names()
    {
        if (!name())
            return false;
        while (punct(','))
            if (!name())
                return false;
        return true;
    }
    // Balanced parentheses from an opening one already taken.
    bool skipParenthesised()
    {
        int depth = 1;
        while (!atEnd() && depth > 0) {
            if (peek().punct('('))
                ++depth;
            else if (peek().punct(')'))
                --depth;
            ++m_at;
        }
        return depth == 0;
    }
    // One old-style option of copy_opt_list.
    bool oldOption()
    {
        if (word("BINARY") || word("FREEZE") || word("CSV") || word("HEADER"))
            return true;
        if (word("DELIMITER") || word("NULL") || word("QUOTE") || word("ESCAPE")) {
            word("AS");
            return string();
        }
        if (word("ENCODING"))
            return string();
        if (word("FORCE")) {
            if (word("QUOTE"))
                return punct('*') || names();
            if (word("NOT"))
                return word("NULL") && names();
            if (word("NULL"))
                return names();
        }
        return false;
    }
    // copy_generic_opt_list: option [value], ... inside the parentheses.
    bool genericOptions()
    {
        do {
            if (!name())
                return false;
            if (punct('(')) {
                if (!skipParenthesised())
                    return false;
            } else if (!atEnd() && !peek().punct(',') && !peek().punct(')')) {
                if (!punct('+'))
                    punct('-');
                ++m_at; // the value: a word, a string, a number or "*"
            }
        } while (punct(','));
        return punct(')');
    }

private:
    QList<Token> m_t;
    qsizetype m_at = 0;
};

} // namespace

bool psqlReadsCopyData(QStringView statement)
{
    Parser p(tokens(statement));
    if (!p.word("COPY"))
        return false;
    p.word("BINARY");
    // The table, maybe qualified: a query in parentheses can only go TO.
    if (!p.name())
        return false;
    for (int parts = 1; parts < 3 && p.punct('.'); ++parts)
        if (!p.name())
            return false;
    if (p.punct('(') && !(p.names() && p.punct(')')))
        return false;
    if (!p.word("FROM") || !(p.word("STDIN") || p.word("STDOUT")))
        return false;
    if (p.word("USING") ? !(p.word("DELIMITERS") && p.string()) : (p.word("DELIMITERS") && !p.string()))
        return false;
    p.word("WITH");
    if (p.punct('(')) {
        if (!p.genericOptions())
            return false;
    } else {
        while (!p.atEnd() && !p.peek().is("WHERE"))
            if (!p.oldOption())
                return false;
    }
    if (p.word("WHERE"))
        return !p.atEnd();
    return p.atEnd();
}
