#pragma once
#include <QStringView>

#include <algorithm>
#include <iterator>

// Where the servers' own readers end a statement at a ";" outside literals and
// comments, for the dialects whose rule is not CompoundNesting's.

// psql's rule: a ";" inside parentheses ends nothing, nor one inside the
// BEGIN ... END (CASE ... END counted within) of a statement that begins
// CREATE [OR REPLACE] FUNCTION or PROCEDURE. Dollar-quoted bodies are literals
// and never reach it.
class PsqlNesting
{
public:
    void reset() { *this = PsqlNesting(); }
    // psql's "\;": the words after it begin a statement of their own to its
    // rule, parentheses and bodies staying as they are.
    void restartWords()
    {
        m_words = 0;
        std::fill(std::begin(m_first), std::end(m_first), char(0));
    }
    // Text of the statement outside literals and comments, in order.
    void feed(QStringView text);
    // At a ";": true when the statement goes on.
    bool semicolonInsideBody() const { return m_parens > 0 || m_begins > 0; }

private:
    void word(QStringView w);

    int m_parens = 0;
    int m_begins = 0;
    int m_words = 0;
    char m_first[4] = { 0, 0, 0, 0 };
};

// sqlite3_complete's rule: a statement that begins [EXPLAIN] CREATE [TEMP]
// TRIGGER ends only at a ";" that follows "END" right after another ";";
// every other statement at its first ";".
class SqliteNesting
{
public:
    void reset() { m_state = 0; }
    void feed(QStringView text);
    // A literal, a quoted name or a [name]: one token of its own.
    void literal() { token(Other); }
    bool semicolonInsideBody();

private:
    enum Token { Semi, Other, Explain, Create, Temp, Trigger, End };
    void token(Token t);
    int m_state = 0;
};
