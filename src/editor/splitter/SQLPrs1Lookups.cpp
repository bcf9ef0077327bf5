// SQLPrs1's answers that take no scan of their own: the editor's text as the
// splitter's lines, whether a text holds a statement or a server reads it as
// one, and the last scan's statements looked up by place.
#include "SQLPrs1.h"

#include <algorithm>

// Every line break (CR, LF or CR LF) becomes CR LF, so "a\nb\rc\r\nd" gives "a\r\nb\r\nc\r\nd".
// Text between breaks is copied in runs from `from` to `i`. The reserve allows a sixteenth more
// for breaks that grow from one character to two.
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
        // A CR directly followed by LF is one break, so the LF is skipped rather than giving a
        // second CR LF.
        if (c == u'\r' && i + 1 < n && data[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    out.append(data + from, n - from);
    return out;
}

// True when no literal or comment is left open and each ";" outside them lies inside a compound
// body; a ";" anywhere else, a trailing one included, gives false. Only the text outside literals
// and comments is fed to the nesting, in stretches that begin at `code`.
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
                // A doubled quote stands for the quote itself, so in 'it''s' the scan steps over
                // the pair and goes on to the real closing quote.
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

bool SQLPrs1::holdsStatement(const QString &text)
{
    // The scan trims blanks only; every other white space is no statement either.
    QString blanked = text;
    // CR and LF stay, so the lines the scan counts are unchanged, and a text of only TABs becomes
    // blanks and holds no statement.
    for (QChar &c : blanked) {
        if (c.isSpace() && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    SQLPrs1 scan;
    scan.ScanScript(fromEditorText(blanked));
    return scan.holdsStatementAfterScan();
}

// ---- lookups --------------------------------------------------------------

LexemePtr SQLPrs1::Findline(qint32 line) const
{
    // FindStmt counts from 1 and gives 0 for no statement, so Findline returns a null pointer when
    // no statement covers the line.
    const qint32 i = FindStmt(line);
    return i > 0 ? Statements.at(i - 1) : LexemePtr();
}

qint32 SQLPrs1::FindStmt(qint32 line) const
{
    // Statements are searched in scan order, and the first whose range holds the line wins.
    for (qsizetype i = 0; i < Statements.size(); ++i) {
        if (Statements.at(i)->LineInRange(line))
            return qint32(i + 1);
    }
    return 0;
}

LexemePtr SQLPrs1::FindOffset(qint32 offset) const
{
    // As in FindStmt, the first statement whose offset range holds the place is returned, or null
    // when none does.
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
