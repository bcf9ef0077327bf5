/*
 * Works out the backslash-escape reading after one statement of a PostgreSQL script. after first
 * compares the first word alone and returns current for anything but SET, RESET or DISCARD. It
 * then splits at most eight tokens and matches them against exact shapes, so any extra token makes
 * the shapes fail. Its result means escapes are on, so a conforming value returns false.
 */
#include "EscapeSetting.h"

#include <QList>
#include <QString>

namespace {

struct Token
{
    QString text; // a word or number in lower case; a quoted name or string without its quotes
    bool quoted = false;
    // Only an unquoted token matches a keyword, so 'set' as a string never reads as SET.
    bool is(const char *word) const { return !quoted && text == QLatin1String(word); }
};

// The statement's first words, names, values and punctuation, in order.
QList<Token> tokens(QStringView text)
{
    QList<Token> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Eight tokens exceed the longest accepted shape, SET SESSION name TO value, so longer
    // statements are still rejected by the size checks.
    while (i < n && out.size() < 8) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            qsizetype j = i + 1;
            while (j < n) {
                if (text.at(j) == c) {
                    // A doubled quote reads as one character, and an unterminated quote takes the
                    // rest of the text.
                    if (j + 1 < n && text.at(j + 1) == c) {
                        value += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += text.at(j++);
            }
            out << Token { value, true };
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_')))
                ++j;
            out << Token { text.mid(i, j - i).toString().toLower() };
            i = j;
        } else {
            // Each other mark is a token of its own, which makes "=" one token.
            out << Token { QString(c) };
            ++i;
        }
    }
    return out;
}

// Setting names compare without regard to case, quoted or not.
bool isSetting(const Token &name)
{
    return name.text.compare(QLatin1String("standard_conforming_strings"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool EscapeSetting::parseBool(QStringView value, bool *result)
{
    const QString v = value.trimmed().toString().toLower();
    if (v.isEmpty())
        return false;
    // A prefix must have at least `least` characters: "o" matches neither on nor off, "of" reads
    // as false and "t" reads as true.
    const auto prefixOf
        = [&v](const char *word, qsizetype least) { return v.size() >= least && QLatin1String(word).startsWith(v); };
    if (prefixOf("true", 1) || prefixOf("yes", 1) || v == QLatin1String("on") || v == QLatin1String("1")) {
        *result = true;
        return true;
    }
    if (prefixOf("false", 1) || prefixOf("no", 1) || prefixOf("off", 2) || v == QLatin1String("0")) {
        *result = false;
        return true;
    }
    return false;
}

bool EscapeSetting::after(QStringView statement, bool current, bool atReset)
{
    // Only SET, RESET and DISCARD change it: any other first word (in ASCII,
    // which reads as itself in any case) leaves the statement's words uncopied.
    qsizetype from = 0;
    while (from < statement.size() && statement.at(from).isSpace())
        ++from;
    qsizetype to = from;
    bool ascii = true;
    while (to < statement.size() && (statement.at(to).isLetterOrNumber() || statement.at(to) == QLatin1Char('_'))) {
        ascii = ascii && statement.at(to).unicode() < 0x80;
        ++to;
    }
    if (ascii) {
        const QStringView first = statement.mid(from, to - from);
        const auto is
            = [first](const char *word) { return first.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0; };
        if (!is("set") && !is("reset") && !is("discard"))
            return current;
    }
    const QList<Token> t = tokens(statement);
    if (t.size() == 2 && t.at(0).is("reset") && (t.at(1).is("all") || isSetting(t.at(1))))
        return atReset;
    if (t.size() == 2 && t.at(0).is("discard") && t.at(1).is("all"))
        return atReset;
    if (t.isEmpty() || !t.at(0).is("set"))
        return current;
    qsizetype k = 1;
    if (k < t.size() && (t.at(k).is("session") || t.at(k).is("local")))
        ++k;
    // Example: SET standard_conforming_strings = off gives the tokens set, name, = and off; k is 1
    // and 1 + 3 equals the 4 tokens, so parseBool reads off and the result is true.
    if (k + 3 != t.size() || !isSetting(t.at(k)) || !(t.at(k + 1).is("to") || t.at(k + 1).is("=")))
        return current;
    const Token &value = t.at(k + 2);
    // A quoted 'default' fails this check and parseBool as well, so it leaves current.
    if (value.is("default"))
        return atReset;
    bool conforming = true;
    if (!parseBool(value.text, &conforming))
        return current;
    return !conforming;
}
