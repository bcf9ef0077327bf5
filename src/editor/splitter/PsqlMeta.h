#pragma once
#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>

// psql's meta-commands and variables, as they bear on the statements psql
// sends to the server from a script (psql's reference page, "Meta-Commands"
// and "Variables"). The program runs no meta-command; where one changes what
// psql sends (the statements' text, their connection, which of them run, the
// rows a COPY reads), the script from there on is not the SQL the program
// would send, and no statement is taken from there on.
namespace PsqlMeta {

enum class Kind {
    // pg_dump's \restrict and \unrestrict: they only say which meta-commands psql takes.
    Silent,
    // Changes nothing psql sends: output, printing, help, describing, and
    // \copy (its rows go between psql's own file and the server, and the
    // lines after it are its data where it reads them from the script).
    Note,
    // Sets or unsets a psql variable (\set, \unset, \prompt, \getenv): a
    // statement that uses the variable is sent otherwise, no other.
    Variable,
    // Changes what psql sends from there on; the reason says how.
    Doubt,
    // Throws away the statement psql has read so far (\r): psql reads on,
    // and the next statement begins after it.
    Reset,
    // Not one of psql's: psql says "invalid command" and sends nothing for it.
    Unknown,
};

struct Reading
{
    Kind kind = Kind::Unknown;
    // Doubt: how psql's sending differs from there on, in words; Note: what
    // psql does there that the program does not, where that is more than
    // output (empty otherwise).
    QString why;
};

// The command by its name as written after the backslash ("set", "dt+", "c").
Reading of(QStringView name);

// Whether the command takes the rest of its line as one argument, so that a
// backslash in it starts no further command (\!, \copy, \h, \ef ...).
bool takesWholeLine(QStringView name);

// Whether psql holds the variable itself (DBNAME, USER, ON_ERROR_STOP, ...): it
// interpolates :NAME in every script, with a value the editor does not know.
bool ownVariable(QStringView name);

// psql's variable-name characters: letters, digits, "_" and any character past ASCII.
inline bool variableChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

// Whether a variable's value, which psql reads in place of :name as part of
// the script, leaves psql's lexer where it was: it holds no quote, "$",
// backslash, ";", ":" (another variable), "--" or "/*". Its words and
// parentheses then count in psql's rule for the end of a statement as if
// written there, and nothing else of its changes where statements end.
bool inertValue(QStringView value);

// A variable a script's meta-command set: its value when the editor can read
// it (\set with plain words or a quoted text), where and by which command.
struct Variable
{
    bool known = false;
    QString value;
    qint32 line = 0;
    QString command;
};
using Variables = QHash<QString, Variable>;
using VariablesPtr = std::shared_ptr<const Variables>;

} // namespace PsqlMeta
