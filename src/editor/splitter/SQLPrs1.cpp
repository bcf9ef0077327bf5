#include "SQLPrs1.h"
#include "EscapeSetting.h"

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

// ---- scan primitives ------------------------------------------------------

void SQLPrs1::MoveTo(qsizetype to)
{
    to = std::min(to, m_text.size());
    const QChar *const data = m_text.constData();
    const qsizetype n = m_text.size();
    // A line ends after its break's last character: the LF of a CR LF, a CR or an LF alone.
    for (qsizetype i = m_pos; i < to; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\n' || (c == u'\r' && (i + 1 >= n || data[i + 1] != QLatin1Char('\n')))) {
            ++m_lineNo;
            m_lineStart = i + 1;
        }
    }
    m_pos = std::max(m_pos, to);
}

qsizetype SQLPrs1::EndOfLine(qsizetype i) const
{
    const QChar *const data = m_text.constData();
    const qsizetype n = m_text.size();
    while (i < n && data[i] != QLatin1Char('\r') && data[i] != QLatin1Char('\n'))
        ++i;
    return i;
}

qsizetype SQLPrs1::BreakAt(qsizetype i) const
{
    if (i >= m_text.size())
        return 0;
    const QChar c = m_text.at(i);
    if (c == QLatin1Char('\n'))
        return 1;
    if (c != QLatin1Char('\r'))
        return 0;
    return i + 1 < m_text.size() && m_text.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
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
    m_hasCode = true;
    if (!m_buildText)
        return;
    if (!m_stmtText.isEmpty() && !joined && !m_glue)
        m_stmtText += Blank;
    m_glue = false;
    m_stmtText += piece.mid(b, e - b);
    m_afterLiteral = false;
}

LexErrPtr SQLPrs1::Entry(const QString &text, const Position &at)
{
    auto e = std::make_shared<LexErr>();
    e->Text = text;
    e->Line = at.line;
    e->col = at.col;
    e->Offset = at.offset;
    return e;
}

void SQLPrs1::AddError(const QString &message, const Position &at)
{
    const LexErrPtr e = Entry(message, at);
    AllErrors.append(e);
    if (m_current)
        m_current->Errors.append(e);
}

void SQLPrs1::NoteDoubt(const QString &reason, const Position &at)
{
    if (!FirstDoubt)
        FirstDoubt = Entry(reason, at);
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
    if (!m_buildText) {
        // Only whether the statement has begun.
        const QChar *const data = m_text.constData();
        for (qsizetype k = from; k < to && !m_hasCode; ++k)
            m_hasCode = !isBlank(data[k]) && data[k] != QLatin1Char('\r') && data[k] != QLatin1Char('\n');
        return;
    }
    // Each line's piece of the code, joined to the others by one blank.
    while (from < to) {
        const qsizetype br = std::min(EndOfLine(from), to);
        AppendPiece(QStringView(m_text).mid(from, br - from));
        from = br + std::max<qsizetype>(BreakAt(br), 1);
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
    if (m_buildText)
        AppendLiteral(open, end);
    else
        m_hasCode = true;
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

void SQLPrs1::AppendLiteral(qsizetype open, qsizetype end)
{
    // A literal written right after a letter carries a prefix that is part of it
    // (X'00FF', N'text', E'text', U&"name"): a blank between the two would make
    // another statement of it, so the prefix keeps its literal.
    const bool prefixed = open > 0 && !m_stmtText.isEmpty()
        && (m_text.at(open - 1).isLetter() || m_text.at(open - 1) == QLatin1Char('&'));
    // Literals apart only by blanks and line breaks (and "--" comments) are one
    // literal to PostgreSQL and the SQL standard: a line break stays between them.
    const QStringView between = QStringView(m_text).mid(m_literalEnd, open - m_literalEnd);
    const auto hasBreak
        = [](QStringView text) { return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')); };
    const bool continued
        = m_afterLiteral && !prefixed && hasBreak(between) && !between.contains(QLatin1StringView("/*"));
    if (continued)
        m_stmtText += LiteralLineBreak;
    const QStringView piece = QStringView(m_text).mid(open, end - open);
    if (hasBreak(piece)) {
        // Each of its line breaks is the editor's.
        QString written;
        written.reserve(piece.size());
        for (qsizetype k = 0; k < piece.size();) {
            const qsizetype br = std::min(EndOfLine(open + k), end) - open;
            written += piece.mid(k, br - k);
            if (br >= piece.size())
                break;
            written += LiteralLineBreak;
            k = br + std::max<qsizetype>(BreakAt(open + br), 1);
        }
        AppendPiece(written, prefixed || continued);
    } else {
        AppendPiece(piece, prefixed || continued);
    }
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
    (m_current ? m_current->Notes : m_pendingNotes).append(Entry(text, at));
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
        } else if (const qsizetype br = BreakAt(m_pos)) {
            MoveTo(m_pos + br);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype eol = EndOfLine(m_pos);
            Mark(m_pos, eol, RegionKind::Comment);
            MoveTo(eol);
        } else if (c == QLatin1Char('\\') && Dialect == SqlDialect::PostgreSQL && next != QLatin1Char(';')
            && next != QLatin1Char(':')) {
            m_psqlLines.skipMetaCommands();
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
    if (!StatementMet) {
        m_current = std::make_shared<Lexeme>();
    } else {
        // Nothing holds the object told before: it is filled afresh.
        if (m_told)
            *m_told = Lexeme();
        else
            m_told = std::make_shared<Lexeme>();
        m_current = m_told;
    }
    const Position start = SavePosition();
    m_current->StartCol = start.col;
    m_current->StartLine = start.line;
    m_current->BodyStartLine = start.line;
    m_current->StartOffset = start.offset;
    m_current->BackslashEscapes = m_backslashes;
    m_current->Variables = m_variables;
    m_current->Notes = std::exchange(m_pendingNotes, {});
    // The buffer is kept from statement to statement: each text is a copy of it.
    m_stmtText.truncate(0);
    m_hasCode = false;
    m_buildText = KeepTexts || ChangesLaterReading(m_pos);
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
            m_glue = i > 0 && !isBlank(m_text.at(i - 1)) && m_text.at(i - 1) != QLatin1Char('\n')
                && m_text.at(i - 1) != QLatin1Char('\r');
            if (next == QLatin1Char(';'))
                m_psql.restartWords();
            code = i + 1;
            m_fedTo = std::max(m_fedTo, i + 1);
            i += 2;
            MoveTo(i);
            inWord = false;
            continue;
        } else if (c == QLatin1Char('\\') && Dialect == SqlDialect::PostgreSQL) {
            // psql's meta-commands, even in the middle of a statement, which goes
            // on after them unless psql threw it away there (\r).
            TakeCode(code, i);
            MoveTo(i);
            m_psqlLines.skipMetaCommands();
            if (!m_current)
                return;
            i = code = m_pos;
        } else if (c == QLatin1Char(':')) {
            if (Dialect != SqlDialect::PostgreSQL) {
                ++i;
                inWord = false;
                continue;
            }
            i = m_psqlLines.variable(i, code);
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
                if (m_buildText)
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
        m_current->Text = QString(m_stmtText.constData(), m_stmtText.size());
        m_current->EndCol = end.col;
        m_current->EndLine = end.line;
        m_current->EndOffset = end.offset;
        if (m_hasCode) {
            AddError(MsgNotTerminated, end);
            Finish();
        }
    } else {
        MetTerminator = true;
        const Position at = SavePosition();
        m_current->EndCol = at.col;
        m_current->EndLine = at.line;
        m_current->EndOffset = at.offset;
        m_current->Text = QString(m_stmtText.constData(), m_stmtText.size());
        MoveTo(m_pos + 1);
        if (m_hasCode) {
            // Without its text the statement is none whose words change the reading after it.
            if (Dialect == SqlDialect::PostgreSQL && m_buildText) {
                m_backslashes = EscapeSetting::after(m_stmtText, m_backslashes, BackslashEscapesAtReset);
                if (DataFollows && DataFollows(m_stmtText)) {
                    m_psqlLines.skipData();
                    m_current->DataEndLine = m_lineNo;
                }
            }
            Finish();
        } else {
            // The dropped statement keeps nothing, so the error goes to AllErrors only.
            m_current.reset();
            AddError(MsgEmptyStatement);
        }
    }
    m_current.reset();
    m_stmtText.truncate(0);
}

void SQLPrs1::Finish()
{
    if (StatementMet)
        StatementMet(*m_current);
    else
        Statements.append(m_current);
}

bool SQLPrs1::ChangesLaterReading(qsizetype at) const
{
    // The statement's first word, as both readers of it take a word; one
    // past ASCII may read as one of them in some case, so it counts.
    const QChar *const data = m_text.constData();
    const qsizetype n = m_text.size();
    qsizetype end = at;
    bool ascii = true;
    while (
        end < n && (data[end].isLetterOrNumber() || data[end] == QLatin1Char('_') || data[end] == QLatin1Char('$'))) {
        ascii = ascii && data[end].unicode() < 0x80;
        ++end;
    }
    if (!ascii)
        return true;
    const QStringView word = QStringView(m_text).mid(at, end - at);
    for (const QLatin1StringView w : { QLatin1StringView("SET"), QLatin1StringView("RESET"),
             QLatin1StringView("DISCARD"), QLatin1StringView("COPY") })
        if (word.size() == w.size() && word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void SQLPrs1::ForceEof()
{
    MoveTo(m_text.size());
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
            const LexErrPtr e = Entry(MsgMultiple, { s->StartLine, s->StartCol, s->StartOffset });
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
