#include "SQLPrs1.h"
#include "EscapeSetting.h"
#include "PsqlMeta.h"

#include <algorithm>

namespace {
const QString MsgNotTerminated = QStringLiteral("Statement not terminated");
const QString MsgEmptyStatement = QStringLiteral("Empty statement");
const QString MsgUnclosedString = QStringLiteral("Unclosed string");
const QString MsgUnclosedComment = QStringLiteral("Unclosed comment");
const QString MsgMultiple = QStringLiteral("Multiple statements on line.");
constexpr QChar Blank = QLatin1Char(' ');
constexpr QChar Tab = QLatin1Char('\t');

// A blank to the splitter's reading: a TAB separates as a blank does.
inline bool isBlank(QChar c)
{
    return c == Blank || c == Tab;
}

QString doubtOpenString(qint32 line)
{
    return QStringLiteral("A string or a delimited name opened on line %1 is never closed: the statement it lies in "
                          "would be cut short there, so it is not sent. Close it.")
        .arg(line);
}

QString doubtOpenComment(qint32 line)
{
    return QStringLiteral("The comment opened on line %1 is never closed: the statement it lies in would be cut "
                          "short there. Close it with \"*/\".")
        .arg(line);
}

QString doubtNestedComment(qint32 line)
{
    return QStringLiteral("The comment opened on line %1 holds another \"/*\": DB2 and PostgreSQL close it only at "
                          "its matching \"*/\", other servers at the first one, and the server connected is not one "
                          "the editor knows, so it cannot tell where the statements from there on end or what they "
                          "hold. Take out the inner \"/*\", or run the statement alone, with no \";\" after it.")
        .arg(line);
}

QString doubtDollarQuote(qint32 line)
{
    return QStringLiteral("The text on line %1 opens a dollar quote: PostgreSQL reads it as a string up to its "
                          "closing tag, other servers do not, and the server connected is not one the editor knows, "
                          "so it cannot tell where the statements from there on end. Run the statement alone, with "
                          "no \";\" after it.")
        .arg(line);
}

QString doubtBackslashQuote(qint32 line)
{
    return QStringLiteral("The string opened on line %1 holds a backslash before a quote: some servers read it as an "
                          "escaped quote, others as the end of the string, and the server connected is not one the "
                          "editor knows, so it cannot tell where the statements from there on end. Double the quote "
                          "instead, or run the statement alone, with no \";\" after it.")
        .arg(line);
}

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

QString noteMetaCommand(qint32 line, QStringView command, PsqlMeta::Kind kind)
{
    const QString why = kind == PsqlMeta::Kind::Unknown
        ? QStringLiteral("psql does not know it (it says \"invalid command\") and sends nothing for it")
        : kind == PsqlMeta::Kind::Variable
        ? QStringLiteral("it sets or unsets a psql variable, which changes only a statement that uses it")
        : QStringLiteral("it changes nothing psql sends to the server");
    return QStringLiteral("Line %1: psql's meta-command %2 was passed over: %3, and the program runs no "
                          "meta-command.")
        .arg(line)
        .arg(command.toString(), why);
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

// The dollar-quote delimiter ($$ or $tag$) opening at i, or an empty text;
// inWord tells that the "$" continues a name ("a$$", "x$y$"), where it opens nothing.
QString dollarDelimiterAt(const QString &text, qsizetype i, bool inWord)
{
    const qsizetype n = text.size();
    if (inWord || i >= n || text.at(i) != QLatin1Char('$'))
        return {};
    qsizetype j = i + 1;
    if (j < n && pgIdentStart(text.at(j))) {
        ++j;
        while (j < n && pgIdentChar(text.at(j)) && text.at(j) != QLatin1Char('$'))
            ++j;
    }
    if (j < n && text.at(j) == QLatin1Char('$'))
        return text.mid(i, j + 1 - i);
    return {};
}
} // namespace

SqlDialect sqlDialectFor(const QString &dbmsName, bool as400Mode)
{
    if (as400Mode)
        return SqlDialect::Db2ForI;
    const QString name = dbmsName.trimmed();
    if (name.startsWith(QLatin1StringView("PostgreSQL"), Qt::CaseInsensitive))
        return SqlDialect::PostgreSQL;
    if (name.startsWith(QLatin1StringView("SQLite"), Qt::CaseInsensitive))
        return SqlDialect::SQLite;
    // DB2 for i names itself so through IBM's drivers.
    if (name.startsWith(QLatin1StringView("DB2/400"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1StringView("DB2 UDB for AS/400"), Qt::CaseInsensitive))
        return SqlDialect::Db2ForI;
    return SqlDialect::Generic;
}

SQLPrs1::SQLPrs1()
{
    Clear();
}

void SQLPrs1::Clear()
{
    Statements = {};
    AllErrors = {};
    MetTerminator = false;
    MetMetaCommand = false;
    DependsOnTheEnd = false;
    FirstDoubt.reset();
    m_text.clear();
    m_pos = 0;
    m_lineNo = 0;
    m_lineStart = 0;
    m_stmtText.clear();
    m_current.reset();
    m_fedTo = 0;
    m_variables.reset();
    m_pendingNotes.clear();
}

QString SQLPrs1::fromEditorText(const QString &editorText)
{
    QString out;
    out.reserve(editorText.size() + editorText.size() / 16 + 2);
    const QChar *const data = editorText.constData();
    const qsizetype n = editorText.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        out.append(data + from, i - from);
        out += QLatin1StringView("\r\n");
        if (c == u'\r' && i + 1 < n && data[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    out.append(data + from, n - from);
    return out;
}

// ---- scan primitives ------------------------------------------------------

void SQLPrs1::MoveTo(qsizetype to)
{
    to = std::min(to, m_text.size());
    const QChar *const data = m_text.constData();
    for (qsizetype i = m_pos; i + 1 < to; ++i) {
        if (data[i] == QLatin1Char('\r') && data[i + 1] == QLatin1Char('\n')) {
            ++i;
            ++m_lineNo;
            m_lineStart = i + 1;
        }
    }
    m_pos = std::max(m_pos, to);
}

qsizetype SQLPrs1::EndOfLine(qsizetype i) const
{
    const qsizetype br = m_text.indexOf(QLatin1StringView("\r\n"), i);
    return br < 0 ? m_text.size() : br;
}

SQLPrs1::Position SQLPrs1::EndPosition() const
{
    // The last line's text without its trailing blanks, as a statement running
    // to the end of the text ends there.
    qsizetype end = m_text.size();
    while (end > m_lineStart && isBlank(m_text.at(end - 1)))
        --end;
    return { m_lineNo, qint32(end - m_lineStart + 1), qint32(end) };
}

void SQLPrs1::AppendPiece(QStringView piece, bool joined)
{
    // Blanks and TABs are trimmed: any other white space (a lone CR or LF) is text.
    qsizetype b = 0;
    qsizetype e = piece.size();
    while (b < e && isBlank(piece.at(b)))
        ++b;
    while (e > b && isBlank(piece.at(e - 1)))
        --e;
    if (b == e)
        return;
    if (!m_stmtText.isEmpty() && !joined && !m_glue)
        m_stmtText += Blank;
    m_glue = false;
    m_stmtText += piece.mid(b, e - b);
    m_afterLiteral = false;
}

void SQLPrs1::AddError(const QString &message, const Position &at)
{
    auto e = std::make_shared<LexErr>();
    e->Text = message;
    e->Line = at.line;
    e->col = at.col;
    e->Offset = at.offset;
    AllErrors.append(e);
    if (m_current)
        m_current->Errors.append(e);
}

void SQLPrs1::NoteDoubt(const QString &reason, const Position &at)
{
    if (FirstDoubt)
        return;
    FirstDoubt = std::make_shared<LexErr>();
    FirstDoubt->Text = reason;
    FirstDoubt->Line = at.line;
    FirstDoubt->col = at.col;
    FirstDoubt->Offset = at.offset;
}

void SQLPrs1::FeedNesting(QStringView code)
{
    switch (Dialect) {
    case SqlDialect::PostgreSQL:
        m_psql.feed(code);
        break;
    case SqlDialect::SQLite:
        m_sqlite.feed(code);
        break;
    case SqlDialect::Generic:
    case SqlDialect::Db2ForI:
        m_nesting.feed(code);
        break;
    }
}

bool SQLPrs1::SemicolonInsideBody()
{
    switch (Dialect) {
    case SqlDialect::PostgreSQL:
        return m_psql.semicolonInsideBody();
    case SqlDialect::SQLite:
        return m_sqlite.semicolonInsideBody();
    case SqlDialect::Generic:
    case SqlDialect::Db2ForI:
        break;
    }
    return m_nesting.semicolonInsideBody();
}

void SQLPrs1::TakeCode(qsizetype from, qsizetype to)
{
    if (to <= from)
        return;
    if (const qsizetype fed = std::max(from, m_fedTo); to > fed)
        FeedNesting(QStringView(m_text).mid(fed, to - fed));
    // Each line's piece of the code, joined to the others by one blank.
    while (from < to) {
        const qsizetype found = QStringView(m_text).mid(from, to - from).indexOf(QLatin1StringView("\r\n"));
        const qsizetype br = found < 0 ? to : from + found;
        AppendPiece(QStringView(m_text).mid(from, br - from));
        from = br + 2;
    }
}

bool SQLPrs1::QuoteAt(qsizetype i, bool inWord, QString *closing, bool *backslashes) const
{
    const QChar c = m_text.at(i);
    *backslashes = false;
    // The closings are literals of static text: no allocation per quote.
    if (c == QLatin1Char('\'')) {
        *closing = QStringLiteral("'");
        if (Dialect == SqlDialect::PostgreSQL) {
            // A prefix is a lone letter (U&: a lone U), not the end of a longer
            // word: E'...' takes backslash escapes, B'...', X'...' and U&'...'
            // never, any other '...' as the server's setting says.
            const auto prefix = [this](qsizetype at, const char *letters) {
                if (at < 0 || !QLatin1StringView(letters).contains(m_text.at(at)))
                    return false;
                return at == 0 || !pgIdentChar(m_text.at(at - 1));
            };
            if (prefix(i - 1, "Ee"))
                *backslashes = true;
            else if (!prefix(i - 1, "BbXx") && !(i > 0 && m_text.at(i - 1) == QLatin1Char('&') && prefix(i - 2, "Uu")))
                *backslashes = m_backslashes;
        }
        return true;
    }
    if (c == QLatin1Char('"')) {
        *closing = QStringLiteral("\"");
        return true;
    }
    if (Dialect == SqlDialect::SQLite && (c == QLatin1Char('`') || c == QLatin1Char('['))) {
        *closing = c == QLatin1Char('[') ? QStringLiteral("]") : QStringLiteral("`");
        return true;
    }
    if (c == QLatin1Char('$') && (Dialect == SqlDialect::PostgreSQL || Dialect == SqlDialect::Generic)) {
        *closing = dollarDelimiterAt(m_text, i, inWord);
        return !closing->isEmpty();
    }
    return false;
}

bool SQLPrs1::ScanQuoted(const QString &closing, bool backslashes)
{
    const Position opening = SavePosition();
    const qsizetype open = m_pos;
    const qsizetype n = m_text.size();
    const bool dollar = closing.size() > 1;
    const bool doubled = closing != QLatin1String("]") && !dollar;
    qsizetype close = -1; // index of the closing delimiter
    if (dollar) {
        close = m_text.indexOf(closing, open + closing.size());
    } else {
        const QChar q = closing.at(0);
        qsizetype i = open + 1;
        while (i < n) {
            const QChar c = m_text.at(i);
            if (backslashes && c == QLatin1Char('\\')) {
                i += 2;
                continue;
            }
            if (c == q) {
                if (doubled && i + 1 < n && m_text.at(i + 1) == q) {
                    i += 2;
                    continue;
                }
                close = i;
                break;
            }
            ++i;
        }
    }
    // A "$$" that never closes is a quote to PostgreSQL (cut short, as any
    // literal left open) and none to other servers: there it stays code.
    if (dollar && close < 0 && Dialect != SqlDialect::PostgreSQL) {
        DependsOnTheEnd = true;
        return false;
    }
    const qsizetype end = close < 0 ? n : close + (dollar ? closing.size() : 1);
    if (Dialect == SqlDialect::Generic && close >= 0) {
        // Servers differ on what closes here: PostgreSQL alone reads a dollar
        // quote, and some servers take a backslash for an escape.
        if (dollar) {
            // Only where the reading differs in what ends a statement.
            const QStringView inner = QStringView(m_text).mid(open, end - open);
            if (inner.contains(QLatin1Char(';')) || inner.contains(QLatin1Char('\''))
                || inner.contains(QLatin1Char('"')) || inner.contains(QLatin1StringView("--"))
                || inner.contains(QLatin1StringView("/*")))
                NoteDoubt(doubtDollarQuote(opening.line), opening);
        } else if (closing == QLatin1String("'")) {
            for (qsizetype k = open + 1; k <= close; ++k) {
                if (m_text.at(k) == QLatin1Char('\'') && m_text.at(k - 1) == QLatin1Char('\\')) {
                    NoteDoubt(doubtBackslashQuote(opening.line), opening);
                    break;
                }
            }
        }
    }
    if (Dialect == SqlDialect::SQLite)
        m_sqlite.literal();
    // A literal written right after a letter carries a prefix that is part of it
    // (X'00FF', N'text', E'text', U&"name"): a blank between the two would make
    // another statement of it, so the prefix keeps its literal.
    const bool prefixed = open > 0 && !m_stmtText.isEmpty()
        && (m_text.at(open - 1).isLetter() || m_text.at(open - 1) == QLatin1Char('&'));
    // Literals apart only by blanks and line breaks (and "--" comments) are one
    // literal to PostgreSQL and the SQL standard: a line break stays between them.
    const QStringView between = QStringView(m_text).mid(m_literalEnd, open - m_literalEnd);
    const bool continued = m_afterLiteral && !prefixed && between.contains(QLatin1StringView("\r\n"))
        && !between.contains(QLatin1StringView("/*"));
    if (continued)
        m_stmtText += LiteralLineBreak;
    const QStringView piece = QStringView(m_text).mid(open, end - open);
    if (LiteralLineBreak != QLatin1StringView("\r\n") && piece.contains(QLatin1StringView("\r\n")))
        AppendPiece(piece.toString().replace(QLatin1StringView("\r\n"), LiteralLineBreak), prefixed || continued);
    else
        AppendPiece(piece, prefixed || continued);
    m_afterLiteral = true;
    m_literalEnd = end;
    Mark(open, end, dollar || closing == QLatin1String("'") ? RegionKind::String : RegionKind::Name);
    MoveTo(end);
    if (close < 0) {
        AddError(MsgUnclosedString, opening);
        NoteDoubt(doubtOpenString(opening.line), opening);
        return false;
    }
    return true;
}

bool SQLPrs1::SkipComment()
{
    // The search for the end starts after the "/*": "/*/" closes nothing.
    const Position opening = SavePosition();
    const qsizetype n = m_text.size();
    const qsizetype start = m_pos;
    int depth = 1;
    qsizetype i = m_pos + 2;
    while (i < n) {
        if (m_text.at(i) == QLatin1Char('*') && i + 1 < n && m_text.at(i + 1) == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0) {
                Mark(start, i, RegionKind::Comment);
                MoveTo(i);
                return true;
            }
            continue;
        }
        if (m_text.at(i) == QLatin1Char('/') && i + 1 < n && m_text.at(i + 1) == QLatin1Char('*')) {
            if (NestedComments()) {
                ++depth;
                i += 2;
                continue;
            }
            if (Dialect == SqlDialect::Generic)
                NoteDoubt(doubtNestedComment(opening.line), opening);
        }
        ++i;
    }
    Mark(start, n, RegionKind::Comment);
    MoveTo(n);
    return false;
}

void SQLPrs1::AddNote(const QString &text, const Position &at)
{
    auto e = std::make_shared<LexErr>();
    e->Text = text;
    e->Line = at.line;
    e->col = at.col;
    e->Offset = at.offset;
    if (m_current)
        m_current->Notes.append(e);
    else
        m_pendingNotes.append(e);
}

void SQLPrs1::SkipMetaCommands()
{
    // psql reads meta-commands to the end of the line; an unquoted backslash
    // begins the next one, and "\\" ends them: the rest of the line is SQL.
    MetMetaCommand = true;
    const qsizetype eol = EndOfLine(m_pos);
    const qsizetype from = m_pos;
    qsizetype i = m_pos;
    while (i < eol && m_text.at(i) == QLatin1Char('\\')) {
        if (i + 1 < eol && m_text.at(i + 1) == QLatin1Char('\\')) {
            Mark(from, i + 2, RegionKind::Command);
            MoveTo(i + 2);
            return;
        }
        qsizetype k = i + 1;
        while (k < eol && !m_text.at(k).isSpace() && m_text.at(k) != QLatin1Char('\\'))
            ++k;
        const QString name = m_text.mid(i + 1, k - i - 1);
        QStringList args;
        QList<bool> known;
        if (PsqlMeta::takesWholeLine(name)) {
            args << m_text.mid(k, eol - k).trimmed();
            known << false;
            k = eol;
        }
        for (;;) {
            while (k < eol && m_text.at(k).isSpace())
                ++k;
            if (k >= eol || m_text.at(k) == QLatin1Char('\\'))
                break;
            // One argument: plain text, 'quoted' (with psql's backslash escapes),
            // "quoted" (kept with its quotes), `a shell command` or a :variable.
            QString arg;
            bool readable = true;
            while (k < eol && !m_text.at(k).isSpace() && m_text.at(k) != QLatin1Char('\\')) {
                const QChar c = m_text.at(k);
                const QChar next = k + 1 < eol ? m_text.at(k + 1) : QChar();
                if (c == QLatin1Char('\'')) {
                    ++k;
                    while (k < eol) {
                        const QChar d = m_text.at(k);
                        if (d == QLatin1Char('\\')) {
                            readable = false;
                            k += 2;
                        } else if (d == QLatin1Char('\'')) {
                            ++k;
                            if (k < eol && m_text.at(k) == QLatin1Char('\'')) {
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
                        const QChar d = m_text.at(k++);
                        arg += d;
                        if (d == QLatin1Char('"'))
                            break;
                    }
                } else if (c == QLatin1Char('`')) {
                    readable = false;
                    ++k;
                    while (k < eol && m_text.at(k) != QLatin1Char('`'))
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
        MetaCommand(name, args, known, i, k);
        i = k;
    }
    Mark(from, eol, RegionKind::Command);
    MoveTo(eol);
}

void SQLPrs1::MetaCommand(
    const QString &name, const QStringList &args, const QList<bool> &argsKnown, qsizetype at, qsizetype end)
{
    const PsqlMeta::Reading reading = PsqlMeta::of(name);
    const Position where { m_lineNo, qint32(at - m_lineStart + 1), qint32(at) };
    const QString written = m_text.mid(at, end - at).trimmed();
    const QString command = QLatin1Char('\\') + name;
    switch (reading.kind) {
    case PsqlMeta::Kind::Silent:
        return;
    case PsqlMeta::Kind::Doubt:
        NoteDoubt(doubtMetaCommand(where.line, command, reading.why), where);
        return;
    case PsqlMeta::Kind::Note:
    case PsqlMeta::Kind::Unknown:
        AddNote(noteMetaCommand(where.line, written, reading.kind), where);
        return;
    case PsqlMeta::Kind::Variable:
        break;
    }
    AddNote(noteMetaCommand(where.line, written, reading.kind), where);
    if (args.isEmpty())
        return; // \set alone lists the variables
    auto variables = std::make_shared<PsqlMeta::Variables>(m_variables ? *m_variables : PsqlMeta::Variables());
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
                NoteDoubt(doubtSingleLine(where.line), where);
        } else if (name == QLatin1String("prompt")) {
            // \prompt [text] name: the user types the value.
            variable = args.last();
        }
        variables->insert(variable, v);
    }
    m_variables = variables;
}

qsizetype SQLPrs1::Variable(qsizetype i, qsizetype code)
{
    // psql's lexer: "::" is a cast and ":=" an assignment; :name, :'name',
    // :"name" and :{?name} stand for a variable's value.
    const qsizetype n = m_text.size();
    const QChar next = i + 1 < n ? m_text.at(i + 1) : QChar();
    if (next == QLatin1Char(':') || next == QLatin1Char('='))
        return i + 2;
    enum { Plain, Quoted, Test } form = Plain;
    qsizetype from = i + 1;
    if (next == QLatin1Char('\'') || next == QLatin1Char('"')) {
        form = Quoted;
        from = i + 2;
    } else if (next == QLatin1Char('{') && i + 2 < n && m_text.at(i + 2) == QLatin1Char('?')) {
        form = Test;
        from = i + 3;
    } else if (!PsqlMeta::variableChar(next)) {
        return i + 1;
    }
    qsizetype to = from;
    while (to < n && PsqlMeta::variableChar(m_text.at(to)))
        ++to;
    if (to == from)
        return i + 1;
    qsizetype end = to;
    if (form != Plain) {
        const QChar closing = form == Test ? QLatin1Char('}') : next;
        if (to >= n || m_text.at(to) != closing)
            return i + 1;
        end = to + 1;
    }
    const QString name = m_text.mid(from, to - from);
    const PsqlMeta::Variable *v = nullptr;
    if (m_variables) {
        const auto it = m_variables->constFind(name);
        if (it != m_variables->constEnd())
            v = &*it;
    }
    const bool held = v || PsqlMeta::ownVariable(name);
    if (form != Quoted) {
        // psql reads no word in the reference: the code before it goes to the
        // nesting rule now, and the reference itself never.
        if (const qsizetype fed = std::max(code, m_fedTo); i > fed)
            FeedNesting(QStringView(m_text).mid(fed, i - fed));
        m_fedTo = end;
    }
    if (form == Test || held) {
        const Position at { m_lineNo, qint32(i - m_lineStart + 1), qint32(i) };
        if (form == Plain) {
            // psql reads the value as the script's own text there.
            if (v && v->known && PsqlMeta::inertValue(v->value))
                FeedNesting(v->value);
            else
                NoteDoubt(doubtVariable(at.line, name, v), at);
        }
        if (m_current && !m_current->Interpolated) {
            auto e = std::make_shared<LexErr>();
            e->Text = interpolatedText(m_text.mid(i, end - i), name, v, form == Test);
            e->Line = at.line;
            e->col = at.col;
            e->Offset = at.offset;
            m_current->Interpolated = e;
        }
    }
    // A quoted reference is a literal or a delimited name to psql's reading too.
    return form == Quoted ? i + 1 : end;
}

void SQLPrs1::SkipData()
{
    // psql reads the data from the line after the statement's.
    MoveTo(EndOfLine(m_pos));
    const qsizetype from = std::min(m_pos + 2, m_text.size());
    while (!AtEnd()) {
        MoveTo(m_pos + 2);
        const qsizetype eol = EndOfLine(m_pos);
        const bool last = QStringView(m_text).mid(m_pos, eol - m_pos) == QLatin1StringView("\\.");
        MoveTo(eol);
        if (last)
            break;
    }
    Mark(from, m_pos, RegionKind::Data);
    if (m_current)
        m_current->DataEndLine = m_lineNo;
}

// ---- scanning -------------------------------------------------------------

void SQLPrs1::ScanLines(const QString &text, qsizetype from)
{
    Clear();
    m_text = text;
    m_pos = 0;
    m_lineNo = 1;
    m_lineStart = 0;
    m_backslashes = BackslashEscapes;
    m_variables = from > 0 ? VariablesAtStart : PsqlMeta::VariablesPtr();
    MoveTo(from);
    while (!AtEnd()) {
        SkipToStatement();
        if (AtEnd())
            break;
        ScanStatement();
    }
}

void SQLPrs1::SkipToStatement()
{
    while (!AtEnd()) {
        const QChar c = m_text.at(m_pos);
        const QChar next = m_pos + 1 < m_text.size() ? m_text.at(m_pos + 1) : QChar();
        if (isBlank(c)) {
            MoveTo(m_pos + 1);
        } else if (AtLineBreak(m_pos)) {
            MoveTo(m_pos + 2);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype eol = EndOfLine(m_pos);
            Mark(m_pos, eol, RegionKind::Comment);
            MoveTo(eol);
        } else if (c == QLatin1Char('\\') && Dialect == SqlDialect::PostgreSQL && next != QLatin1Char(';')
            && next != QLatin1Char(':')) {
            SkipMetaCommands();
        } else if (c == QLatin1Char('/') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('*')) {
            const Position at = SavePosition();
            if (!SkipComment()) {
                AddError(MsgUnclosedComment, at);
                NoteDoubt(doubtOpenComment(at.line), at);
                return;
            }
            // Text after the comment on its line begins the statement at the blank
            // right after the "*/", as the statement's start has always been given.
            if (!AtEnd() && isBlank(m_text.at(m_pos))) {
                const qsizetype eol = EndOfLine(m_pos);
                for (qsizetype k = m_pos; k < eol; ++k)
                    if (!isBlank(m_text.at(k)))
                        return;
            }
        } else {
            return;
        }
    }
}

void SQLPrs1::ScanStatement()
{
    m_current = std::make_shared<Lexeme>();
    const Position start = SavePosition();
    m_current->StartCol = start.col;
    m_current->StartLine = start.line;
    m_current->BodyStartLine = start.line;
    m_current->StartOffset = start.offset;
    m_current->BackslashEscapes = m_backslashes;
    m_current->Variables = m_variables;
    m_current->Notes = std::exchange(m_pendingNotes, {});
    m_stmtText.clear();
    m_afterLiteral = false;
    m_glue = false;
    m_fedTo = 0;
    m_nesting.reset();
    m_psql.reset();
    m_sqlite.reset();

    const qsizetype n = m_text.size();
    qsizetype code = m_pos; // where the code since the last delimiter began
    qsizetype i = m_pos;
    bool ended = false;
    bool inWord = false; // the character before i continues a name
    const QChar *const data = m_text.constData();
    while (i < n) {
        const QChar c = data[i];
        // Most characters open nothing: only a name's characters need following.
        if (c.unicode() > u'\'' && c != QLatin1Char('-') && c != QLatin1Char('/') && c != QLatin1Char(';')
            && c != QLatin1Char('[') && c != QLatin1Char('`') && c != QLatin1Char('\\') && c != QLatin1Char(':')) {
            inWord = pgIdentChar(c) && (inWord || pgIdentStart(c));
            ++i;
            continue;
        }
        if (isBlank(c) || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            inWord = false;
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? data[i + 1] : QChar();
        QString closing;
        bool backslashes = false;
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            TakeCode(code, i);
            MoveTo(i);
            const qsizetype eol = EndOfLine(i);
            Mark(i, eol, RegionKind::Comment);
            i = code = eol;
            MoveTo(i);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            TakeCode(code, i);
            MoveTo(i);
            const Position at = SavePosition();
            if (!SkipComment()) {
                AddError(MsgUnclosedComment, at);
                NoteDoubt(doubtOpenComment(at.line), at);
            }
            i = code = m_pos;
        } else if (c == QLatin1Char('\\') && Dialect == SqlDialect::PostgreSQL
            && (next == QLatin1Char(';') || next == QLatin1Char(':'))) {
            // psql puts the ";" or ":" into the statement as it stands: it ends
            // nothing and stands for no variable. (After "\;" psql reads the
            // words of a statement afresh.)
            TakeCode(code, i);
            MoveTo(i);
            Mark(i, i + 1, RegionKind::Command);
            MetMetaCommand = true;
            m_glue = i > 0 && !isBlank(m_text.at(i - 1)) && m_text.at(i - 1) != QLatin1Char('\n');
            if (next == QLatin1Char(';'))
                m_psql.restartWords();
            code = i + 1;
            m_fedTo = std::max(m_fedTo, i + 1);
            i += 2;
            MoveTo(i);
            inWord = false;
            continue;
        } else if (c == QLatin1Char('\\') && Dialect == SqlDialect::PostgreSQL) {
            // psql's meta-commands, even in the middle of a statement, which goes on after them.
            TakeCode(code, i);
            MoveTo(i);
            SkipMetaCommands();
            i = code = m_pos;
        } else if (c == QLatin1Char(':')) {
            if (Dialect != SqlDialect::PostgreSQL) {
                ++i;
                inWord = false;
                continue;
            }
            i = Variable(i, code);
            inWord = false;
            continue;
        } else if (QuoteAt(i, inWord, &closing, &backslashes)) {
            TakeCode(code, i);
            MoveTo(i);
            if (!ScanQuoted(closing, backslashes) && m_pos == i) {
                // No quote after all (a Generic "$$" never closed): plain code.
                code = i;
                ++i;
                inWord = false;
                continue;
            }
            i = code = m_pos;
        } else if (c == QLatin1Char(';')) {
            TakeCode(code, i);
            MoveTo(i);
            if (SemicolonInsideBody()) {
                // It ends a statement of the body: it stays in the text, joined to what it ends.
                m_stmtText += QLatin1Char(';');
                m_afterLiteral = false;
                i = code = i + 1;
                MoveTo(i);
                inWord = false;
                continue;
            }
            ended = true;
            break;
        } else {
            inWord = pgIdentChar(c) && (inWord || pgIdentStart(c));
            ++i;
            continue;
        }
        inWord = false;
    }
    if (!ended) {
        TakeCode(code, n);
        MoveTo(n);
        const Position end = EndPosition();
        m_current->Text = m_stmtText;
        m_current->EndCol = end.col;
        m_current->EndLine = end.line;
        m_current->EndOffset = end.offset;
        if (!m_stmtText.isEmpty()) {
            AddError(MsgNotTerminated, end);
            Statements.append(m_current);
        }
    } else {
        MetTerminator = true;
        const Position at = SavePosition();
        m_current->EndCol = at.col;
        m_current->EndLine = at.line;
        m_current->EndOffset = at.offset;
        m_current->Text = m_stmtText;
        MoveTo(m_pos + 1);
        if (!m_stmtText.isEmpty()) {
            Statements.append(m_current);
            if (Dialect == SqlDialect::PostgreSQL) {
                m_backslashes = EscapeSetting::after(m_stmtText, m_backslashes, BackslashEscapesAtReset);
                if (DataFollows && DataFollows(m_stmtText))
                    SkipData();
            }
        } else {
            // The dropped statement keeps nothing, so the error goes to AllErrors only.
            m_current.reset();
            AddError(MsgEmptyStatement);
        }
    }
    m_current.reset();
    m_stmtText.clear();
}

void SQLPrs1::ForceEof()
{
    MoveTo(m_text.size());
}

bool SQLPrs1::serverReadsOneStatement(QStringView text, bool nestedComments)
{
    CompoundNesting nesting;
    nesting.reset();
    const qsizetype n = text.size();
    qsizetype code = 0; // where the stretch of text outside literals and comments began
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            nesting.feed(text.mid(code, i - code));
            qsizetype j = i + 1;
            for (;;) {
                while (j < n && text.at(j) != c)
                    ++j;
                if (j + 1 < n && text.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            if (j >= n)
                return false; // a literal that never closes
            i = code = j + 1;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            nesting.feed(text.mid(code, i - code));
            while (i < n && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
                ++i;
            code = i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            nesting.feed(text.mid(code, i - code));
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (text.at(i) == QLatin1Char('*') && i + 1 < n && text.at(i + 1) == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else if (nestedComments && text.at(i) == QLatin1Char('/') && i + 1 < n
                    && text.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            if (depth > 0)
                return false; // a comment that never closes
            code = i;
        } else if (c == QLatin1Char(';')) {
            nesting.feed(text.mid(code, i - code));
            if (!nesting.semicolonInsideBody())
                return false;
            code = ++i;
        } else {
            ++i;
        }
    }
    return true;
}

bool SQLPrs1::holdsStatementAfterScan() const
{
    // The scan trims blanks only: a statement of other white space is none.
    const bool text = std::any_of(Statements.cbegin(), Statements.cend(), [](const LexemePtr &s) {
        return std::any_of(s->Text.cbegin(), s->Text.cend(), [](QChar c) { return !c.isSpace(); });
    });
    // With no statement found the scan met only blanks, comments and ";", or a
    // literal it left out because it never closes.
    return text || std::any_of(AllErrors.cbegin(), AllErrors.cend(), [](const LexErrPtr &e) {
        return e->Text == MsgUnclosedString;
    });
}

bool SQLPrs1::holdsStatement(const QString &text)
{
    // The scan trims blanks only; every other white space is no statement either.
    QString blanked = text;
    for (QChar &c : blanked) {
        if (c.isSpace() && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            c = Blank;
    }
    SQLPrs1 scan;
    scan.ScanScript(fromEditorText(blanked));
    return scan.holdsStatementAfterScan();
}

void SQLPrs1::ScanScript(const QString &text, qsizetype from)
{
    ScanLines(text, from);
    if (!Statements.isEmpty() && from == 0)
        Statements.first()->StartLine = 1;
    for (qsizetype k = 1; k < Statements.size(); ++k) {
        const LexemePtr &p = Statements.at(k - 1);
        const LexemePtr &s = Statements.at(k);
        if (p->LastLine() < s->StartLine) {
            s->StartLine = p->LastLine() + 1;
        } else {
            auto e = std::make_shared<LexErr>();
            e->Text = MsgMultiple;
            e->Line = s->StartLine;
            e->col = s->StartCol;
            e->Offset = s->StartOffset;
            p->Errors.append(e);
            s->Errors.append(e);
            AllErrors.append(e);
        }
    }
    // The text is only needed while scanning.
    m_text = QString();
    m_pos = 0;
    m_lineStart = 0;
}

// ---- lookups --------------------------------------------------------------

LexemePtr SQLPrs1::Findline(qint32 line) const
{
    const qint32 i = FindStmt(line);
    return i > 0 ? Statements.at(i - 1) : LexemePtr();
}

qint32 SQLPrs1::FindStmt(qint32 line) const
{
    for (qsizetype i = 0; i < Statements.size(); ++i) {
        if (Statements.at(i)->LineInRange(line))
            return qint32(i + 1);
    }
    return 0;
}

LexemePtr SQLPrs1::FindOffset(qint32 offset) const
{
    for (const LexemePtr &s : Statements) {
        if (s->OffsetInRange(offset))
            return s;
    }
    return {};
}

LexemePtr SQLPrs1::FindRowCol(qint32 line, qint32 column) const
{
    for (const LexemePtr &s : Statements) {
        if (s->RowColInRange(line, column))
            return s;
    }
    return {};
}
