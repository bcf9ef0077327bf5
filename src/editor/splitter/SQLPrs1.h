#pragma once
#include "CompoundNesting.h"
#include "LexErr.h"
#include "Lexeme.h"

#include <QList>
#include <QString>

// The script splitter: cuts an SQL script into statements ended by ";" and says
// where each lies and what is amiss. It knows five delimiters (the two quotes,
// "--", "/*" and ";"), so a ";" inside a literal or a comment ends nothing, and
// "--" or "/*" inside a literal opens no comment; and a ";" inside the body of a
// compound statement (CompoundNesting) ends nothing either: it stays in the text.
//
// Lines are divided at CR LF only and count from 1; columns count from 1 and
// offsets from 0, a line break counting as two characters. Text taken from a
// code editor goes through fromEditorText first so that its lines are the
// editor's lines.
//
// Bad input raises nothing: every problem becomes a LexErr and the scan goes on.
class SQLPrs1
{
public:
    SQLPrs1();

    // Results of the last scan; both are replaced at every scan.
    QList<LexemePtr> Statements;
    QList<LexErrPtr> AllErrors;
    // Whether the last scan met a ";" that ends a statement (an empty one
    // included); one inside a literal, a comment or a compound body is none.
    bool MetTerminator = false;
    // The first place where a server may read the text otherwise than this scan
    // does, with the reason in words: a literal or delimited name not closed on
    // its line (a server reads it on over the line break), a comment left open,
    // a bracketed comment that holds "/*" (DB2 and PostgreSQL nest them and close
    // it only at the matching "*/") or that begins "/*/". Statements that end
    // before it are read alike by every server; from there on, where a statement
    // ends and what its text is are not known. Null when there is none.
    LexErrPtr FirstDoubt;

    void ScanScript(const QString &text);
    void Clear();
    // Moves the scan position past every remaining line.
    void ForceEof();

    // The first statement, in script order, whose widened line range holds the line.
    LexemePtr Findline(qint32 line) const;
    // The 1-based position of Findline's statement, or 0.
    qint32 FindStmt(qint32 line) const;
    LexemePtr FindOffset(qint32 offset) const;
    LexemePtr FindRowCol(qint32 line, qint32 column) const;

    // An editor's text with every line break it recognises (LF, CR, CR LF) written
    // as the CR LF the splitter divides lines at.
    static QString fromEditorText(const QString &editorText);

    // Whether a server reads the text as at most one statement without a ";"
    // that ends it: it reads literals and delimited names on over line breaks,
    // and bracketed comments nested (DB2, PostgreSQL) or not (SQLite); a literal
    // or comment that never closes is no statement it reads. Where the last scan
    // has a FirstDoubt, this tells whether the text is one statement to a server.
    static bool serverReadsOneStatement(QStringView text, bool nestedComments);

    // holdsStatement's answer for the text the last scan read, without a scan of its own.
    bool holdsStatementAfterScan() const;

    // Whether text a user gave as a statement (an editor's or a field's, any
    // line breaks) holds one: false when it holds nothing but white space,
    // comments (one left open included) and ";", which no driver can run and
    // which each answers in its own words (SQLite: "out of memory"). An opening
    // quote that never closes is text the user wrote: a statement.
    static bool holdsStatement(const QString &text);

private:
    struct Position
    {
        qint32 line = 0;
        qint32 col = 0;
        qint32 offset = 0;
    };

    enum class Delimiter { None, DoubleQuote, Apostrophe, LineComment, BlockComment, Semicolon };

    void ScanLines(const QString &text);
    void SkipToStatement();
    void ScanStatement();
    void ScanString(QChar quote);
    bool SkipComment();
    void NoteDoubt(const QString &reason, const Position &at);

    // Every line has been read and nothing is left of the current one.
    bool AtEnd() const { return m_nextLine > m_text.size() && m_restBegin >= m_restEnd; }
    void Advance(qsizetype n);
    void SkipRestOfLine() { Advance(m_restEnd - m_restBegin); }
    void SkipLeadingBlanks();
    bool NextLine();
    Position SavePosition() const { return { m_lineNo, m_col, m_offset }; }
    void AppendPiece(QStringView piece, bool joined = false);
    void AddError(const QString &message, const Position &at);
    void AddError(const QString &message) { AddError(message, SavePosition()); }
    // The leftmost delimiter of the rest; pos receives its index in the text.
    Delimiter FirstDelimiter(qsizetype *pos) const;
    QStringView rest() const { return QStringView(m_text).mid(m_restBegin, m_restEnd - m_restBegin); }
    bool restStartsWith(QLatin1StringView s) const { return rest().startsWith(s); }

    QString m_text;
    // Where the next unread line starts in m_text; past its end once the last
    // line (the text after the last CR LF, perhaps empty) has been read.
    qsizetype m_nextLine = 1;
    qint32 m_lineNo = 0;
    qint32 m_col = 1;
    qint32 m_offset = 0;
    // The unread rest of the current line, without its trailing blanks.
    qsizetype m_restBegin = 0;
    qsizetype m_restEnd = 0;
    // Trailing blanks of the current line plus its line break, owed to the offset.
    qint32 m_pending = 0;
    QString m_stmtText;
    LexemePtr m_current;
    CompoundNesting m_nesting;
};
