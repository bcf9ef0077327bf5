#include "SQLPrs1.h"

#include <algorithm>

namespace {
const QString MsgNotTerminated = QStringLiteral("Statement not terminated");
const QString MsgEmptyStatement = QStringLiteral("Empty statement");
const QString MsgUnclosedString = QStringLiteral("Unclosed string");
const QString MsgUnclosedComment = QStringLiteral("Unclosed comment");
const QString MsgMultiple = QStringLiteral("Multiple statements on line.");
constexpr QChar Blank = QLatin1Char(' ');

QString doubtOpenString(qint32 line)
{
    return QStringLiteral("A string or a delimited name opened on line %1 is not closed on that line: a server reads "
                          "it on over the line break, the editor does not, so it cannot tell where the statements "
                          "from there on end or what they hold. Close it on its line, or run the statement alone, "
                          "with no \";\" after it.")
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
                          "its matching \"*/\", the editor at the first one, so it cannot tell where the statements "
                          "from there on end or what they hold. Take out the inner \"/*\", or run the statement "
                          "alone, with no \";\" after it.")
        .arg(line);
}

QString doubtSlashComment(qint32 line)
{
    return QStringLiteral("The comment on line %1 begins \"/*/\": the editor closes it there, a server reads on to "
                          "the next \"*/\", so it cannot tell where the statements from there on end. Write "
                          "\"/* /\" instead.")
        .arg(line);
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
    FirstDoubt.reset();
    m_text.clear();
    m_nextLine = 1;
    m_lineNo = 0;
    m_col = 1;
    m_offset = 0;
    m_restBegin = m_restEnd = 0;
    m_pending = 0;
    m_stmtText.clear();
    m_current.reset();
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

void SQLPrs1::Advance(qsizetype n)
{
    m_col += qint32(n);
    m_offset += qint32(n);
    m_restBegin += n;
}

void SQLPrs1::SkipLeadingBlanks()
{
    qsizetype n = 0;
    while (m_restBegin + n < m_restEnd && m_text.at(m_restBegin + n) == Blank)
        ++n;
    Advance(n);
}

bool SQLPrs1::NextLine()
{
    if (!AtEnd())
        SkipRestOfLine();
    if (AtEnd())
        return false;
    const qsizetype begin = m_nextLine;
    const qsizetype br = m_text.indexOf(QLatin1StringView("\r\n"), begin);
    qsizetype end = br < 0 ? m_text.size() : br;
    m_nextLine = br < 0 ? m_text.size() + 1 : br + 2;
    m_offset += m_pending;
    // What the offset still owes for this line once its text has been read: the
    // trailing blanks that are cut off below and the two characters of CR LF.
    // (The first character of line 2 after a first line of 10 characters is at 12.)
    qint32 trailing = 0;
    while (end > begin && m_text.at(end - 1) == Blank) {
        --end;
        ++trailing;
    }
    m_pending = trailing + 2;
    m_restBegin = begin;
    m_restEnd = end;
    ++m_lineNo;
    m_col = 1;
    SkipLeadingBlanks();
    return true;
}

void SQLPrs1::AppendPiece(QStringView piece, bool joined)
{
    // Only blanks are trimmed: any other white space (a TAB, a lone CR or LF) is text.
    qsizetype b = 0;
    qsizetype e = piece.size();
    while (b < e && piece.at(b) == Blank)
        ++b;
    while (e > b && piece.at(e - 1) == Blank)
        --e;
    if (b == e)
        return;
    if (!m_stmtText.isEmpty() && !joined)
        m_stmtText += Blank;
    m_stmtText += piece.mid(b, e - b);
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

SQLPrs1::Delimiter SQLPrs1::FirstDelimiter(qsizetype *pos) const
{
    const QChar *const data = m_text.constData();
    for (qsizetype i = m_restBegin; i < m_restEnd; ++i) {
        switch (data[i].unicode()) {
        case u'"':
            *pos = i;
            return Delimiter::DoubleQuote;
        case u'\'':
            *pos = i;
            return Delimiter::Apostrophe;
        case u';':
            *pos = i;
            return Delimiter::Semicolon;
        case u'-':
            if (i + 1 < m_restEnd && data[i + 1] == QLatin1Char('-')) {
                *pos = i;
                return Delimiter::LineComment;
            }
            break;
        case u'/':
            if (i + 1 < m_restEnd && data[i + 1] == QLatin1Char('*')) {
                *pos = i;
                return Delimiter::BlockComment;
            }
            break;
        default:
            break;
        }
    }
    return Delimiter::None;
}

bool SQLPrs1::SkipComment()
{
    // On the comment's own line the search starts at the "/*", so "/*/" is a
    // complete comment: to this scan, not to a server.
    const Position opening = SavePosition();
    qsizetype bodyFrom = 2;
    while (!AtEnd()) {
        const QStringView line = rest();
        const qsizetype close = line.indexOf(QLatin1StringView("*/"));
        // Where a server may read the comment otherwise; looked for until the first such place is known.
        if (!FirstDoubt) {
            if (close == 1 && bodyFrom == 2)
                NoteDoubt(doubtSlashComment(opening.line), opening);
            // An inner "/*" may share its "*" with the "*/" this scan closes at ("/* a /*/").
            else if (line.left(close >= 0 ? close + 1 : line.size()).indexOf(QLatin1StringView("/*"), bodyFrom) >= 0)
                NoteDoubt(doubtNestedComment(opening.line), opening);
        }
        if (close >= 0) {
            Advance(close + 2);
            return true;
        }
        bodyFrom = 0;
        NextLine();
    }
    return false;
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

// ---- scanning -------------------------------------------------------------

void SQLPrs1::ScanLines(const QString &text)
{
    Clear();
    m_text = text;
    m_nextLine = 0;
    m_lineNo = 0;
    m_col = 1;
    m_offset = 0;
    m_restBegin = m_restEnd = 0;
    while (!AtEnd()) {
        SkipToStatement();
        ScanStatement();
    }
}

void SQLPrs1::SkipToStatement()
{
    SkipLeadingBlanks();
    for (;;) {
        if (AtEnd())
            return;
        if (m_restBegin >= m_restEnd || restStartsWith(QLatin1StringView("--"))) {
            NextLine();
            continue;
        }
        if (restStartsWith(QLatin1StringView("/*"))) {
            const Position at = SavePosition();
            if (!SkipComment()) {
                AddError(MsgUnclosedComment, at);
                NoteDoubt(doubtOpenComment(at.line), at);
                ForceEof();
                return;
            }
            continue;
        }
        return;
    }
}

void SQLPrs1::ScanStatement()
{
    m_current = std::make_shared<Lexeme>();
    m_current->StartCol = m_col;
    m_current->StartLine = m_lineNo;
    m_current->BodyStartLine = m_lineNo;
    m_current->StartOffset = m_offset;
    m_stmtText.clear();
    m_nesting.reset();
    SkipLeadingBlanks();

    for (;;) {
        if (AtEnd()) {
            m_current->Text = m_stmtText;
            m_current->EndCol = m_col;
            m_current->EndLine = m_lineNo;
            m_current->EndOffset = m_offset;
            if (!m_stmtText.isEmpty()) {
                AddError(MsgNotTerminated);
                Statements.append(m_current);
            }
            break;
        }
        if (m_restBegin >= m_restEnd) {
            NextLine();
            continue;
        }
        qsizetype at = 0;
        const Delimiter d = FirstDelimiter(&at);
        if (d == Delimiter::None) {
            m_nesting.feed(rest());
            AppendPiece(rest());
            SkipRestOfLine();
            NextLine();
            continue;
        }
        m_nesting.feed(QStringView(m_text).mid(m_restBegin, at - m_restBegin));
        AppendPiece(QStringView(m_text).mid(m_restBegin, at - m_restBegin));
        Advance(at - m_restBegin);
        switch (d) {
        case Delimiter::LineComment:
            SkipRestOfLine();
            continue;
        case Delimiter::BlockComment: {
            const Position start = SavePosition();
            if (!SkipComment()) {
                AddError(MsgUnclosedComment, start);
                NoteDoubt(doubtOpenComment(start.line), start);
                ForceEof();
            }
            continue;
        }
        case Delimiter::Apostrophe:
            ScanString(QLatin1Char('\''));
            continue;
        case Delimiter::DoubleQuote:
            ScanString(QLatin1Char('"'));
            continue;
        case Delimiter::Semicolon:
            if (m_nesting.semicolonInsideBody()) {
                // It ends a statement of the body: it stays in the text, joined to what it ends.
                m_stmtText += QLatin1Char(';');
                Advance(1);
                continue;
            }
            break;
        case Delimiter::None:
            break;
        }
        // ";"
        MetTerminator = true;
        m_current->EndCol = m_col;
        m_current->EndLine = m_lineNo;
        m_current->EndOffset = m_offset;
        m_current->Text = m_stmtText;
        Advance(1);
        if (!m_stmtText.isEmpty()) {
            Statements.append(m_current);
        } else {
            // The dropped statement keeps nothing, so the error goes to AllErrors only.
            m_current.reset();
            AddError(MsgEmptyStatement);
        }
        break;
    }
    m_current.reset();
    m_stmtText.clear();
}

void SQLPrs1::ScanString(QChar quote)
{
    const Position opening = SavePosition();
    const QChar *const data = m_text.constData();
    qsizetype i = m_restBegin + 1;
    for (;;) {
        while (i < m_restEnd && data[i] != quote)
            ++i;
        if (i >= m_restEnd) {
            // A literal never spans lines: the quote and the rest of its line are
            // left out and the statement goes on with the next line.
            AddError(MsgUnclosedString, opening);
            NoteDoubt(doubtOpenString(opening.line), opening);
            SkipRestOfLine();
            return;
        }
        if (i + 1 < m_restEnd && data[i + 1] == quote) {
            i += 2;
            continue;
        }
        break;
    }
    // A literal written right after a letter carries a prefix that is part of it
    // (X'00FF', N'text', E'text', U&"name"): a blank between the two would make
    // another statement of it, so the prefix keeps its literal.
    const bool prefixed = m_restBegin > 0 && !m_stmtText.isEmpty()
        && (data[m_restBegin - 1].isLetter() || data[m_restBegin - 1] == QLatin1Char('&'));
    AppendPiece(QStringView(m_text).mid(m_restBegin, i + 1 - m_restBegin), prefixed);
    Advance(i + 1 - m_restBegin);
}

void SQLPrs1::ForceEof()
{
    while (!AtEnd()) {
        NextLine();
        SkipRestOfLine();
    }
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

void SQLPrs1::ScanScript(const QString &text)
{
    ScanLines(text);
    if (!Statements.isEmpty())
        Statements.first()->StartLine = 1;
    for (qsizetype k = 1; k < Statements.size(); ++k) {
        const LexemePtr &p = Statements.at(k - 1);
        const LexemePtr &s = Statements.at(k);
        if (p->EndLine < s->StartLine) {
            s->StartLine = p->EndLine + 1;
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
    m_nextLine = 1;
    m_restBegin = m_restEnd = 0;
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
