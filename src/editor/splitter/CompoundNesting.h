#pragma once
#include <QList>
#include <QString>
#include <QStringView>

// Follows the words of one statement to tell whether a ";" lies inside a
// compound body, where it ends an inner statement and not the whole one:
// CREATE PROCEDURE, FUNCTION or TRIGGER with a BEGIN ... END body, and a
// BEGIN ... END block (not "BEGIN;" or "BEGIN TRANSACTION", which start a
// transaction). Inside a body BEGIN ... END and CASE ... END [CASE] nest; END IF,
// END LOOP, END WHILE, END REPEAT and END FOR close what needs no counting.
// Every other statement is never inside a body, so it splits at its first ";".
// It is given the statement's text outside literals and comments only.
class CompoundNesting
{
public:
    void reset();
    // Text of the statement between delimiters, in order.
    void feed(QStringView text);
    // At a ";": true when it lies inside a body (the statement goes on).
    bool semicolonInsideBody();

private:
    enum class Kind { Undecided, Plain, Compound };
    enum class Open { Begin, Case };

    void word(const QString &w);
    void punctuation(QChar c);
    void resolvePendingEnd(const QString *next);
    void decideLeadingBegin(const QString *next);

    Kind m_kind = Kind::Undecided;
    int m_words = 0;
    bool m_afterCreate = false;
    bool m_leadingBegin = false;
    bool m_pendingEnd = false;
    QList<Open> m_open;
};
