/*
 * Decides, word by word, whether a statement is compound, and tracks its open blocks so that each
 * ";" can be judged. feed breaks the text into upper-cased words and single marks. The first words
 * settle the kind, and only a Compound statement pushes BEGIN and CASE onto m_open and pops them
 * at END. An END waits in m_pendingEnd, and a first BEGIN waits in m_leadingBegin, until the next
 * word, mark or ";" decides them. State therefore carries over feed calls, and reset must run
 * before each statement.
 */
#include "CompoundNesting.h"

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#')
        || c == QLatin1Char('@');
}

bool oneOf(const QString &w, std::initializer_list<const char *> list)
{
    for (const char *s : list)
        if (w == QLatin1StringView(s))
            return true;
    return false;
}

} // namespace

void CompoundNesting::reset()
{
    *this = CompoundNesting();
}

void CompoundNesting::feed(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            // Words are upper-cased once here so every comparison below can use upper-case
            // literals.
            word(text.mid(i, j - i).toString().toUpper());
            i = j;
            continue;
        }
        if (!c.isSpace())
            punctuation(c);
        ++i;
    }
}

// A ";" settles whatever still waits: after "BEGIN;" the leading BEGIN becomes Plain, and a
// pending END closes its block before the stack is read.
bool CompoundNesting::semicolonInsideBody()
{
    if (m_leadingBegin)
        decideLeadingBegin(nullptr);
    if (m_pendingEnd)
        resolvePendingEnd(nullptr);
    if (m_kind == Kind::Undecided)
        m_kind = Kind::Plain;
    return !m_open.isEmpty();
}

void CompoundNesting::decideLeadingBegin(const QString *next)
{
    m_leadingBegin = false;
    // "BEGIN;", "BEGIN TRANSACTION", "BEGIN WORK" and the like start a transaction.
    if (!next
        || oneOf(*next, { "TRANSACTION", "TRAN", "WORK", "DEFERRED", "IMMEDIATE", "EXCLUSIVE", "ISOLATION", "READ" })) {
        m_kind = Kind::Plain;
        return;
    }
    m_kind = Kind::Compound;
    m_open.append(Open::Begin);
}

// Control words after END were never pushed, so END IF pops nothing, and END CASE pops only an
// innermost Case.
void CompoundNesting::resolvePendingEnd(const QString *next)
{
    m_pendingEnd = false;
    if (next && oneOf(*next, { "IF", "LOOP", "WHILE", "REPEAT", "FOR" }))
        return;
    if (next && *next == QLatin1StringView("CASE")) {
        if (!m_open.isEmpty() && m_open.last() == Open::Case)
            m_open.removeLast();
        return;
    }
    // A plain END (perhaps followed by a label) closes the innermost BEGIN or CASE.
    if (!m_open.isEmpty())
        m_open.removeLast();
}

void CompoundNesting::punctuation(QChar c)
{
    if (m_leadingBegin) {
        m_leadingBegin = false;
        m_kind = Kind::Plain;
    }
    if (m_pendingEnd)
        resolvePendingEnd(nullptr);
    // "label: BEGIN" opens a labelled block; any other mark after a first word decides against it.
    if (m_kind == Kind::Undecided && m_words == 1 && !m_afterCreate)
        m_kind = c == QLatin1Char(':') ? Kind::Compound : Kind::Plain;
}

void CompoundNesting::word(const QString &w)
{
    ++m_words;
    if (m_leadingBegin) {
        decideLeadingBegin(&w);
        return;
    }
    if (m_pendingEnd) {
        // This is checked before resolvePendingEnd consumes the word, so that the CASE in "END
        // CASE" does not go on to open a new Case below.
        const bool closesControl = oneOf(w, { "IF", "LOOP", "WHILE", "REPEAT", "FOR", "CASE" });
        resolvePendingEnd(&w);
        if (closesControl)
            return;
    }
    if (m_kind == Kind::Undecided) {
        if (m_words == 1) {
            if (w == QLatin1StringView("BEGIN"))
                m_leadingBegin = true;
            else if (w == QLatin1StringView("CREATE"))
                m_afterCreate = true;
            // Anything else waits for a ":" that would make it a label.
            return;
        }
        if (m_afterCreate) {
            // Modifiers are skipped, so CREATE OR REPLACE PROCEDURE becomes Compound and CREATE
            // TABLE becomes Plain.
            if (oneOf(w, { "OR", "REPLACE", "ALTER", "TEMP", "TEMPORARY" }))
                return;
            m_afterCreate = false;
            m_kind = oneOf(w, { "PROCEDURE", "FUNCTION", "TRIGGER" }) ? Kind::Compound : Kind::Plain;
            return;
        }
        m_kind = Kind::Plain;
    }
    if (m_kind != Kind::Compound)
        return;
    // CASE and END count only inside an open block, so a CASE expression before the first BEGIN
    // leaves the stack alone.
    if (w == QLatin1StringView("BEGIN"))
        m_open.append(Open::Begin);
    else if (w == QLatin1StringView("CASE") && !m_open.isEmpty())
        m_open.append(Open::Case);
    else if (w == QLatin1StringView("END") && !m_open.isEmpty())
        m_pendingEnd = true;
}
