#include "PsqlMeta.h"

#include <QLatin1StringView>

namespace PsqlMeta {

namespace {

bool isOneOf(QStringView name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1StringView(n))
            return true;
    return false;
}

Reading doubt(const char *why)
{
    return { Kind::Doubt, QString::fromUtf8(why) };
}

} // namespace

Reading of(QStringView name)
{
    // A describing or listing command may carry "+" and "S" after its letters.
    QStringView base = name;
    while (base.endsWith(QLatin1Char('+')))
        base.chop(1);
    if (isOneOf(base, { "restrict", "unrestrict" }))
        return { Kind::Silent, {} };
    if (isOneOf(base, { "set", "unset", "prompt", "getenv" }))
        return { Kind::Variable, {} };
    if (isOneOf(base, { "c", "connect" }))
        return doubt("psql connects to another database there (or as another user), and sends the statements after "
                     "it over that connection; the program sends every statement over its own");
    if (isOneOf(base, { "i", "include", "ir", "include_relative" }))
        return doubt("psql reads the statements of another file in its place");
    if (base == QLatin1StringView("copy"))
        return { Kind::Note,
            QStringLiteral("psql copies rows between a file of its own and a table there, which the program does "
                           "not do (those rows are not copied)") };
    if (base == QLatin1StringView("gset"))
        return doubt("psql sends the statement before it there and sets variables from its result, which the "
                     "statements after it may use");
    if (isOneOf(base,
            { "g", "gx", "gexec", "gdesc", "crosstabview", "watch", "bind", "bind_named", "parse", "close_prepared",
                "startpipeline", "endpipeline", "syncpipeline", "sendpipeline", "flushrequest", "flush",
                "getresults" }))
        return doubt("psql ends the statement it has read so far there and sends it in a way of its own");
    if (isOneOf(base, { "if", "elif", "else", "endif" }))
        return doubt("psql runs the lines of a \\if ... \\endif block or skips them as its condition says");
    if (isOneOf(base, { "r", "reset" }))
        return { Kind::Reset, {} };
    if (isOneOf(base, { "e", "edit", "ef", "ev" }))
        return doubt("psql opens the statement in an editor there, and sends what the user leaves in it");
    if (isOneOf(base, { "q", "quit" }))
        return doubt("psql stops reading the script there and sends nothing after it");
    if (isOneOf(base, { "lo_import", "lo_unlink", "password" }))
        return doubt("psql changes the database itself there (a large object, a password), which the program "
                     "does not, so the statements after it would not find what they find under psql");
    // Output, formats, help, describing and listing: nothing psql sends changes.
    if (isOneOf(base,
            { "a", "C", "cd", "conninfo", "copyright", "echo", "encoding", "errverbose", "f", "h", "help", "H", "html",
                "l", "list", "lo_export", "lo_list", "o", "out", "p", "print", "pset", "qecho", "s", "setenv", "sf",
                "sv", "t", "T", "timing", "w", "write", "warn", "x", "z", "?", "!" }))
        return { Kind::Note, {} };
    // Every \d... command describes objects: \d, \dt, \df, \dconfig and the rest.
    if (base.startsWith(QLatin1Char('d')) && base.size() >= 1) {
        bool letters = true;
        for (QChar c : base)
            letters = letters && (c.isLetter() || c == QLatin1Char('S'));
        if (letters)
            return { Kind::Note, {} };
    }
    return { Kind::Unknown, {} };
}

bool takesWholeLine(QStringView name)
{
    QStringView base = name;
    while (base.endsWith(QLatin1Char('+')))
        base.chop(1);
    return isOneOf(base, { "!", "copy", "h", "help", "ef", "ev", "sf", "sv" });
}

bool ownVariable(QStringView name)
{
    // psql sets these itself (at its start, after each statement, after a
    // shell command) or gives them a default; a script's \unset of one
    // leaves it to psql, so each always counts as held.
    return isOneOf(name,
        { "AUTOCOMMIT", "COMP_KEYWORD_CASE", "DBNAME", "ECHO", "ECHO_HIDDEN", "ENCODING", "ERROR", "FETCH_COUNT",
            "HIDE_TABLEAM", "HIDE_TOAST_COMPRESSION", "HISTCONTROL", "HISTFILE", "HISTSIZE", "HOST", "IGNOREEOF",
            "LASTOID", "LAST_ERROR_MESSAGE", "LAST_ERROR_SQLSTATE", "ON_ERROR_ROLLBACK", "ON_ERROR_STOP", "PORT",
            "PROMPT1", "PROMPT2", "PROMPT3", "QUIET", "ROW_COUNT", "SERVER_VERSION_NAME", "SERVER_VERSION_NUM",
            "SHELL_ERROR", "SHELL_EXIT_CODE", "SHOW_ALL_RESULTS", "SHOW_CONTEXT", "SINGLELINE", "SINGLESTEP",
            "SQLSTATE", "USER", "VERBOSITY", "VERSION", "VERSION_NAME", "VERSION_NUM", "WATCH_INTERVAL" });
}

bool inertValue(QStringView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (QLatin1StringView("'\"`$\\;:").contains(c))
            return false;
        const QChar next = i + 1 < value.size() ? value.at(i + 1) : QChar();
        if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || (c == QLatin1Char('/') && next == QLatin1Char('*')))
            return false;
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace PsqlMeta
