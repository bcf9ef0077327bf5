#include "DialectNesting.h"
#include "SqlDialect.h"

#include <QString>

namespace {

// SQLite's identifier characters, as sqlite3_complete groups them into words.
bool sqliteIdChar(QChar c)
{
    return c.unicode() >= 0x80 || (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_')))
        || c == QLatin1Char('$');
}

bool sameWord(QStringView w, const char *s)
{
    // Most words differ in length: only one of the same length is compared.
    const QLatin1StringView word(s);
    return w.size() == word.size() && w.compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

void PsqlNesting::feed(QStringView text)
{
    const qsizetype n = text.size();
    // A statement whose first word is not CREATE holds no body: only its
    // parentheses count from there on (most statements of a script).
    if (m_words > 0 && m_first[0] != 'c') {
        for (const QChar c : text) {
            if (c == QLatin1Char('('))
                ++m_parens;
            else if (c == QLatin1Char(')') && m_parens > 0)
                --m_parens;
        }
        return;
    }
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (pgIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && pgIdentChar(text.at(j)))
                ++j;
            word(text.mid(i, j - i));
            i = j;
        } else if (c.isDigit() || c == QLatin1Char('$')) {
            // A number or a parameter ($1) is no word; neither are the letters glued to it.
            qsizetype j = i + 1;
            while (j < n && pgIdentChar(text.at(j)))
                ++j;
            i = j;
        } else {
            if (c == QLatin1Char('('))
                ++m_parens;
            else if (c == QLatin1Char(')') && m_parens > 0)
                --m_parens;
            ++i;
        }
    }
}

void PsqlNesting::word(QStringView w)
{
    if (m_words < 4
        && (sameWord(w, "create") || sameWord(w, "function") || sameWord(w, "procedure") || sameWord(w, "or")
            || sameWord(w, "replace")))
        m_first[m_words] = char(w.at(0).toLower().unicode());
    ++m_words;
    const bool routine = m_first[0] == 'c'
        && (m_first[1] == 'f' || m_first[1] == 'p'
            || (m_first[1] == 'o' && m_first[2] == 'r' && (m_first[3] == 'f' || m_first[3] == 'p')));
    if (!routine || m_parens != 0)
        return;
    if (sameWord(w, "begin"))
        ++m_begins;
    else if (sameWord(w, "case")) {
        // CASE ends with END too; it counts only inside a BEGIN.
        if (m_begins >= 1)
            ++m_begins;
    } else if (sameWord(w, "end")) {
        if (m_begins > 0)
            --m_begins;
    }
}

void SqliteNesting::feed(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (!sqliteIdChar(c)) {
            token(Other);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && sqliteIdChar(text.at(j)))
            ++j;
        const QStringView w = text.mid(i, j - i);
        i = j;
        if (sameWord(w, "create"))
            token(Create);
        else if (sameWord(w, "trigger"))
            token(Trigger);
        else if (sameWord(w, "temp") || sameWord(w, "temporary"))
            token(Temp);
        else if (sameWord(w, "end"))
            token(End);
        else if (sameWord(w, "explain"))
            token(Explain);
        else
            token(Other);
    }
}

void SqliteNesting::token(Token t)
{
    // sqlite3_complete's states: 0 invalid, 1 start, 2 normal, 3 explain,
    // 4 create, 5 trigger, 6 semi (inside a trigger), 7 end.
    static const int next[8][7] = {
        // Semi Other Explain Create Temp Trigger End
        { 1, 2, 3, 4, 2, 2, 2 }, // invalid
        { 1, 2, 3, 4, 2, 2, 2 }, // start
        { 1, 2, 2, 2, 2, 2, 2 }, // normal
        { 1, 3, 2, 4, 2, 2, 2 }, // explain
        { 1, 2, 2, 2, 4, 5, 2 }, // create
        { 6, 5, 5, 5, 5, 5, 5 }, // trigger
        { 6, 5, 5, 5, 5, 5, 7 }, // semi
        { 1, 5, 5, 5, 5, 5, 5 }, // end
    };
    m_state = next[m_state][t];
}

bool SqliteNesting::semicolonInsideBody()
{
    token(Semi);
    if (m_state == 1) {
        m_state = 0;
        return false;
    }
    return true;
}
