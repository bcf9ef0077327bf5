#include "PsqlLines.h"
#include "EscapeSetting.h"
#include "PsqlCopy.h"
#include "PsqlMeta.h"
#include "SQLPrs1.h"

#include <algorithm>

namespace {

QString doubtMetaCommand(qint32 line, QStringView command, const QString &why)
{
    return QStringLiteral("Line %1 holds psql's meta-command %2: %3. The program runs no meta-command, so it takes "
                          "no statement from there on. Run the script with psql, or take the line out.")
        .arg(line)
        .arg(command.toString(), why);
}

QString doubtSingleLine(qint32 line)
{
    return QStringLiteral("Line %1 sets psql's variable SINGLELINE on: psql then ends a statement at the end of each "
                          "line, which the editor does not, so it takes no statement from there on. Run the script "
                          "with psql, or take the line out.")
        .arg(line);
}

QString noteMetaCommand(qint32 line, QStringView command, const PsqlMeta::Reading &reading, bool data)
{
    QString why = reading.kind == PsqlMeta::Kind::Unknown
        ? QStringLiteral("psql does not know it (it says \"invalid command\") and sends nothing for it")
        : reading.kind == PsqlMeta::Kind::Variable
        ? QStringLiteral("it sets or unsets a psql variable, which changes only a statement that uses it")
        : reading.kind == PsqlMeta::Kind::Reset
        ? QStringLiteral("psql has read no statement there, so it throws nothing away")
        : !reading.why.isEmpty() ? reading.why
                                 : QStringLiteral("it changes nothing psql sends to the server");
    if (data)
        why += QStringLiteral(", and the lines after it up to \"\\.\" are its data, which psql reads as no SQL");
    return QStringLiteral("Line %1: psql's meta-command %2 was passed over: %3, and the program runs no "
                          "meta-command.")
        .arg(line)
        .arg(command.toString(), why);
}

QString noteReset(qint32 line, QStringView command, qint32 from, const QString &dropped)
{
    return QStringLiteral("Line %1: psql's meta-command %2 throws away the statement read so far there (from line "
                          "%3: \"%4\"), and psql sends none of it: nor does the program. The next statement begins "
                          "after it.")
        .arg(line)
        .arg(command.toString())
        .arg(from)
        .arg(dropped.size() > 80 ? dropped.left(77) + QStringLiteral("...") : dropped);
}

QString variableSource(const PsqlMeta::Variable *v)
{
    if (!v)
        return QStringLiteral("one of psql's own, which psql sets itself");
    return QStringLiteral("set by %1 on line %2").arg(v->command).arg(v->line);
}

QString interpolatedText(const QString &written, const QString &name, const PsqlMeta::Variable *v, bool test)
{
    if (test)
        return QStringLiteral("psql sends this statement with TRUE or FALSE (whether its variable %1 is set) in "
                              "place of \"%2\": the program would send another text, so it sends none. Write the "
                              "value in, or run the script with psql.")
            .arg(name, written);
    return QStringLiteral("psql sends this statement with the value of its variable %1 (%2) in place of \"%3\": "
                          "the program would send another text, so it sends none. Write the value in, or run the "
                          "script with psql.")
        .arg(name, variableSource(v), written);
}

QString doubtVariable(qint32 line, const QString &name, const PsqlMeta::Variable *v)
{
    QString value;
    if (!v)
        value = QStringLiteral("one of psql's own, which psql sets itself");
    else if (v->known)
        value = QStringLiteral("set by %1 on line %2 to a text that may end a statement or open a literal or a "
                               "comment where it stands")
                    .arg(v->command)
                    .arg(v->line);
    else
        value = QStringLiteral("set by %1 on line %2 to a value the editor cannot read").arg(v->command).arg(v->line);
    return QStringLiteral("Line %1 uses psql's variable %2 (%3): psql reads its value as part of the script there, "
                          "and where this statement and those after it end depends on what it holds, so the editor "
                          "takes no statement from there on. Write the value in, or run the script with psql.")
        .arg(line)
        .arg(QLatin1Char(':') + name, value);
}

} // namespace

void PsqlLines::skipMetaCommands()
{
    // psql reads meta-commands to the end of the line; an unquoted backslash
    // begins the next one, and "\\" ends them: the rest of the line is SQL.
    SQLPrs1 &s = m_scan;
    const QString &text = s.m_text;
    s.MetMetaCommand = true;
    const qsizetype eol = s.EndOfLine(s.m_pos);
    const qsizetype from = s.m_pos;
    qsizetype i = s.m_pos;
    bool data = false;
    while (i < eol && text.at(i) == QLatin1Char('\\')) {
        if (i + 1 < eol && text.at(i + 1) == QLatin1Char('\\')) {
            s.Mark(from, i + 2, SQLPrs1::RegionKind::Command);
            s.MoveTo(i + 2);
            return;
        }
        qsizetype k = i + 1;
        while (k < eol && !text.at(k).isSpace() && text.at(k) != QLatin1Char('\\'))
            ++k;
        const QString name = text.mid(i + 1, k - i - 1);
        QStringList args;
        QList<bool> known;
        if (PsqlMeta::takesWholeLine(name)) {
            args << text.mid(k, eol - k).trimmed();
            known << false;
            k = eol;
        }
        for (;;) {
            while (k < eol && text.at(k).isSpace())
                ++k;
            if (k >= eol || text.at(k) == QLatin1Char('\\'))
                break;
            // One argument: plain text, 'quoted' (with psql's backslash escapes),
            // "quoted" (kept with its quotes), `a shell command` or a :variable.
            QString arg;
            bool readable = true;
            while (k < eol && !text.at(k).isSpace() && text.at(k) != QLatin1Char('\\')) {
                const QChar c = text.at(k);
                const QChar next = k + 1 < eol ? text.at(k + 1) : QChar();
                if (c == QLatin1Char('\'')) {
                    ++k;
                    while (k < eol) {
                        const QChar d = text.at(k);
                        if (d == QLatin1Char('\\')) {
                            readable = false;
                            k += 2;
                        } else if (d == QLatin1Char('\'')) {
                            ++k;
                            if (k < eol && text.at(k) == QLatin1Char('\'')) {
                                arg += d;
                                ++k;
                                continue;
                            }
                            break;
                        } else {
                            arg += d;
                            ++k;
                        }
                    }
                } else if (c == QLatin1Char('"')) {
                    arg += c;
                    ++k;
                    while (k < eol) {
                        const QChar d = text.at(k++);
                        arg += d;
                        if (d == QLatin1Char('"'))
                            break;
                    }
                } else if (c == QLatin1Char('`')) {
                    readable = false;
                    ++k;
                    while (k < eol && text.at(k) != QLatin1Char('`'))
                        ++k;
                    k = std::min(k + 1, eol);
                } else {
                    if (c == QLatin1Char(':')
                        && (PsqlMeta::variableChar(next) || next == QLatin1Char('\'') || next == QLatin1Char('"')))
                        readable = false;
                    arg += c;
                    ++k;
                }
            }
            args << arg;
            known << readable;
        }
        data = metaCommand(name, args, known, i, k) || data;
        i = k;
    }
    s.Mark(from, eol, SQLPrs1::RegionKind::Command);
    s.MoveTo(eol);
    if (data)
        skipData();
}

bool PsqlLines::metaCommand(
    const QString &name, const QStringList &args, const QList<bool> &argsKnown, qsizetype at, qsizetype end)
{
    SQLPrs1 &s = m_scan;
    const PsqlMeta::Reading reading = PsqlMeta::of(name);
    const SQLPrs1::Position where { s.m_lineNo, qint32(at - s.m_lineStart + 1), qint32(at) };
    const QString written = s.m_text.mid(at, end - at).trimmed();
    const QString command = QLatin1Char('\\') + name;
    switch (reading.kind) {
    case PsqlMeta::Kind::Silent:
        return false;
    case PsqlMeta::Kind::Doubt:
        s.NoteDoubt(doubtMetaCommand(where.line, command, reading.why), where);
        return false;
    case PsqlMeta::Kind::Reset:
        if (s.m_current && s.m_hasCode) {
            resetStatement(command, at);
            return false;
        }
        s.AddNote(noteMetaCommand(where.line, written, reading, false), where);
        return false;
    case PsqlMeta::Kind::Note:
    case PsqlMeta::Kind::Unknown: {
        // \copy reads its rows from the script's next lines where psql parses it so.
        const bool data = name == QLatin1String("copy") && !args.isEmpty()
            && PsqlCopy::slashCopyReadsData(args.first(), s.m_backslashes);
        s.AddNote(noteMetaCommand(where.line, written, reading, data), where);
        return data;
    }
    case PsqlMeta::Kind::Variable:
        break;
    }
    s.AddNote(noteMetaCommand(where.line, written, reading, false), where);
    if (args.isEmpty())
        return false; // \set alone lists the variables
    auto variables = std::make_shared<PsqlMeta::Variables>(s.m_variables ? *s.m_variables : PsqlMeta::Variables());
    if (name == QLatin1String("unset")) {
        variables->remove(args.first());
    } else {
        PsqlMeta::Variable v;
        v.line = where.line;
        v.command = command;
        QString variable = args.first();
        if (name == QLatin1String("set")) {
            // \set name value...: the value is its arguments run together.
            v.known = !argsKnown.mid(1).contains(false);
            for (qsizetype a = 1; a < args.size(); ++a)
                v.value += args.at(a);
            bool on = false;
            if (variable == QLatin1String("SINGLELINE") && (!v.known || (EscapeSetting::parseBool(v.value, &on) && on)))
                s.NoteDoubt(doubtSingleLine(where.line), where);
        } else if (name == QLatin1String("prompt")) {
            // \prompt [text] name: the user types the value.
            variable = args.last();
        }
        variables->insert(variable, v);
    }
    s.m_variables = variables;
    return false;
}

void PsqlLines::resetStatement(const QString &command, qsizetype at)
{
    // psql empties its query buffer and starts its lexer afresh (parentheses,
    // bodies): what it read is sent by no command, so the scan's statement
    // ends unsent here; the notes of its lines go to the next.
    SQLPrs1 &s = m_scan;
    const SQLPrs1::Position where { s.m_lineNo, qint32(at - s.m_lineStart + 1), qint32(at) };
    s.m_pendingNotes = std::exchange(s.m_current->Notes, {});
    s.m_pendingNotes.append(
        SQLPrs1::Entry(noteReset(where.line, command, s.m_current->BodyStartLine, s.m_stmtText.simplified()), where));
    s.m_current.reset();
    s.m_stmtText.truncate(0);
    s.m_hasCode = false;
}

qsizetype PsqlLines::variable(qsizetype i, qsizetype code)
{
    // psql's lexer: "::" is a cast and ":=" an assignment; :name, :'name',
    // :"name" and :{?name} stand for a variable's value.
    SQLPrs1 &s = m_scan;
    const QString &text = s.m_text;
    const qsizetype n = text.size();
    const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
    if (next == QLatin1Char(':') || next == QLatin1Char('='))
        return i + 2;
    enum { Plain, Quoted, Test } form = Plain;
    qsizetype from = i + 1;
    if (next == QLatin1Char('\'') || next == QLatin1Char('"')) {
        form = Quoted;
        from = i + 2;
    } else if (next == QLatin1Char('{') && i + 2 < n && text.at(i + 2) == QLatin1Char('?')) {
        form = Test;
        from = i + 3;
    } else if (!PsqlMeta::variableChar(next)) {
        return i + 1;
    }
    qsizetype to = from;
    while (to < n && PsqlMeta::variableChar(text.at(to)))
        ++to;
    if (to == from)
        return i + 1;
    qsizetype end = to;
    if (form != Plain) {
        const QChar closing = form == Test ? QLatin1Char('}') : next;
        if (to >= n || text.at(to) != closing)
            return i + 1;
        end = to + 1;
    }
    const QString name = text.mid(from, to - from);
    const PsqlMeta::Variable *v = nullptr;
    if (s.m_variables) {
        const auto it = s.m_variables->constFind(name);
        if (it != s.m_variables->constEnd())
            v = &*it;
    }
    const bool held = v || PsqlMeta::ownVariable(name);
    if (form != Quoted) {
        // psql reads no word in the reference: the code before it goes to the
        // nesting rule now, and the reference itself never.
        if (const qsizetype fed = std::max(code, s.m_fedTo); i > fed)
            s.FeedNesting(QStringView(text).mid(fed, i - fed));
        s.m_fedTo = end;
    }
    if (form == Test || held) {
        const SQLPrs1::Position at { s.m_lineNo, qint32(i - s.m_lineStart + 1), qint32(i) };
        if (form == Plain) {
            // psql reads the value as the script's own text there.
            if (v && v->known && PsqlMeta::inertValue(v->value))
                s.FeedNesting(v->value);
            else
                s.NoteDoubt(doubtVariable(at.line, name, v), at);
        }
        if (s.m_current && !s.m_current->Interpolated)
            s.m_current->Interpolated
                = SQLPrs1::Entry(interpolatedText(text.mid(i, end - i), name, v, form == Test), at);
    }
    // A quoted reference is a literal or a delimited name to psql's reading too.
    return form == Quoted ? i + 1 : end;
}

void PsqlLines::skipData()
{
    SQLPrs1 &s = m_scan;
    s.MoveTo(s.EndOfLine(s.m_pos));
    const qsizetype from = s.m_pos + s.BreakAt(s.m_pos);
    while (const qsizetype br = s.BreakAt(s.m_pos)) {
        s.MoveTo(s.m_pos + br);
        const qsizetype eol = s.EndOfLine(s.m_pos);
        const bool last = QStringView(s.m_text).mid(s.m_pos, eol - s.m_pos) == QLatin1StringView("\\.");
        s.MoveTo(eol);
        if (last)
            break;
    }
    s.Mark(from, s.m_pos, SQLPrs1::RegionKind::Data);
}
