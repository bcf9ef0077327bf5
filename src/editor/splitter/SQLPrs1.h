#pragma once
#include "CompoundNesting.h"
#include "DialectNesting.h"
#include "LexErr.h"
#include "Lexeme.h"
#include "PsqlLines.h"
#include "SqlDialect.h"

#include <QList>
#include <QString>

#include <functional>

// The script splitter: cuts an SQL script into statements ended by ";" and says
// where each lies and what is amiss. It reads the script by the lexical rules of
// one server (SqlDialect): a ";" inside a literal, a delimited name, a dollar
// quote or a comment ends nothing, "--" or "/*" inside a literal opens no
// comment, and a ";" that the server's own reader keeps inside a statement
// (a compound body, psql's parentheses) stays in its text. Literals and comments
// run on over line breaks, as they do on every server.
//
// Lines are divided where an editor divides them, at a CR LF, a CR or an LF,
// and count from 1; columns count from 1 and offsets from 0, each character
// of a line break counting. A text and the same text with every line break
// written as CR LF (fromEditorText, which the commands send from) read alike,
// line for line. A TAB reads as a blank (it separates, and is trimmed where
// blanks are), but a statement's text keeps every TAB it holds: inside a
// literal it is part of the value.
//
// Bad input raises nothing: every problem becomes a LexErr and the scan goes on.
class SQLPrs1
{
public:
    SQLPrs1();
    // Its psql reader works on this scan: a copy would read another's.
    SQLPrs1(const SQLPrs1 &) = delete;
    SQLPrs1 &operator=(const SQLPrs1 &) = delete;

    // Results of the last scan; both are replaced at every scan.
    QList<LexemePtr> Statements;
    QList<LexErrPtr> AllErrors;
    // Whether the last scan met a ";" that ends a statement (an empty one
    // included); one inside a literal, a comment or a compound body is none.
    bool MetTerminator = false;
    // PostgreSQL: whether the last scan met psql's meta-commands (or its "\;"
    // and "\:"): the text as written is then not what psql sends.
    bool MetMetaCommand = false;
    // Whether the last scan read a stretch as it did only because the text
    // ends where it does: a dollar quote of a Generic server that never
    // closes reads as code, and text after the end could close it.
    bool DependsOnTheEnd = false;
    // The first place where the server may read the text otherwise than this
    // scan does, with the reason in words: a literal, a delimited name or a
    // comment that never closes (the statement would be cut short there), and
    // for a Generic server what servers read differently (a "/*" inside a
    // comment, a dollar quote, a backslash before a closing quote). Statements
    // that end before it are the server's; from there on, where a statement
    // ends and what its text is are not known. Null when there is none.
    LexErrPtr FirstDoubt;

    // The rules the next scans read by; Generic until set.
    SqlDialect Dialect = SqlDialect::Generic;
    // PostgreSQL: whether the server reads a '...' literal with backslash
    // escapes where the text begins (its standard_conforming_strings off), and
    // after a RESET of that setting. A statement of the script that sets it
    // changes the reading from the next statement on, as the server reads the
    // statements after it (EscapeSetting).
    bool BackslashEscapes = false;
    bool BackslashEscapesAtReset = false;
    // PostgreSQL: whether the lines after the statement (given its text) are
    // the data psql feeds it, up to a line "\." (COPY ... FROM STDIN): they
    // are no statement, and belong to it. None: no statement reads data.
    std::function<bool(const QString &statementText)> DataFollows;
    // Whether each statement's text is kept (the commands send it). The
    // editor's colours need only where the stretches that are no code lie and
    // where statements begin: a scan without texts keeps the text only of a
    // statement whose first word may change the reading of those after it
    // (SET, RESET, DISCARD, COPY), and reads everything else alike.
    bool KeepTexts = true;
    // Where the statements go: with none, each statement read becomes a Lexeme
    // of Statements; with one, each is told to it as the scan finishes it, in
    // order, and none is kept (Statements stays empty, and the findings that
    // compare a statement with the one before it are not made). The editor's
    // colours need only where statements begin: a large script then costs no
    // object per statement.
    std::function<void(const Lexeme &)> StatementMet;
    // What a line break inside a literal, a delimited name or a dollar quote
    // becomes in a statement's text: the break the editor holds, so that the
    // value sent is the value written.
    QString LiteralLineBreak = QStringLiteral("\r\n");

    // Where the scan meets text that is not code, told in order as it meets
    // it: literals and dollar quotes, delimited names, comments, psql's
    // meta-commands and the data lines after a COPY (offsets of the text
    // scanned, to exclusive). The editor colours the text by this reading.
    enum class RegionKind : quint8 { String, Name, Comment, Command, Data };
    struct Region
    {
        qsizetype from = 0;
        qsizetype to = 0;
        RegionKind kind = RegionKind::String;
    };
    std::function<void(const Region &)> RegionMet;
    // PostgreSQL: the psql variables set above the offset a scan starts from
    // (the Variables of the statement there); none for a scan from the start.
    PsqlMeta::VariablesPtr VariablesAtStart;

    // Scans the text from the offset on (the start of a statement, or 0):
    // lines and offsets count from the text's beginning all the same.
    void ScanScript(const QString &text, qsizetype from = 0);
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
    // that ends it, by standard quotes and bracketed comments nested (DB2,
    // PostgreSQL) or not (SQLite); a literal or comment that never closes is no
    // statement it reads. Where a Generic scan has a FirstDoubt, this tells
    // whether the text is one statement to a server.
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
    // psql's own lines and variables read at the scan position.
    friend class PsqlLines;

    struct Position
    {
        qint32 line = 0;
        qint32 col = 0;
        qint32 offset = 0;
    };

    void ScanLines(const QString &text, qsizetype from);
    void SkipToStatement();
    void ScanStatement();
    // The code between two delimiters: fed to the dialect's rule, and its line
    // pieces to the statement's text.
    void TakeCode(qsizetype from, qsizetype to);
    // At an opening quote of the dialect: its closing character and escape rule,
    // or false when the character opens nothing here (inWord: it continues a name).
    bool QuoteAt(qsizetype i, bool inWord, QString *closing, bool *backslashes) const;
    // Reads the literal opening at the scan position; false when it never closes.
    bool ScanQuoted(const QString &closing, bool backslashes);
    // Skips the bracketed comment at the scan position; false when it never closes.
    bool SkipComment();
    // A finding (an error, a note, a doubt) at the position.
    static LexErrPtr Entry(const QString &text, const Position &at);
    // A note of psql's lines: on the statement being read, or on the next one.
    void AddNote(const QString &text, const Position &at);
    void Mark(qsizetype from, qsizetype to, RegionKind kind)
    {
        if (RegionMet && to > from)
            RegionMet({ from, to, kind });
    }
    void NoteDoubt(const QString &reason, const Position &at);
    void FeedNesting(QStringView code);
    bool SemicolonInsideBody();
    bool NestedComments() const { return Dialect == SqlDialect::PostgreSQL || Dialect == SqlDialect::Db2ForI; }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Moves the scan position forward to the index, counting the lines it passes.
    void MoveTo(qsizetype to);
    // The length of the line break at i: 2 for a CR LF, 1 for a CR or an LF alone, 0 where none begins.
    qsizetype BreakAt(qsizetype i) const;
    // The first line break at or after i, or the end of the text.
    qsizetype EndOfLine(qsizetype i) const;
    Position SavePosition() const { return { m_lineNo, qint32(m_pos - m_lineStart + 1), qint32(m_pos) }; }
    // The end of the text, without the trailing blanks of its last line.
    Position EndPosition() const;
    void AppendPiece(QStringView piece, bool joined = false);
    // A literal's text as the statement holds it, its line breaks the editor's.
    void AppendLiteral(qsizetype open, qsizetype end);
    // Whether the statement beginning at the offset may change the reading of
    // those after it, by its first word: its text is then kept in any scan.
    bool ChangesLaterReading(qsizetype at) const;
    // The statement read is one: kept, or told.
    void Finish();
    void AddError(const QString &message, const Position &at);
    void AddError(const QString &message) { AddError(message, SavePosition()); }

    QString m_text;
    qsizetype m_pos = 0;
    qint32 m_lineNo = 0;
    qsizetype m_lineStart = 0;
    QString m_stmtText;
    // The statement being read holds code (its text would not be empty).
    bool m_hasCode = false;
    // Its text is built (KeepTexts, or a statement whose words count).
    bool m_buildText = true;
    // The statement's text ends with a literal, which ended at m_literalEnd.
    bool m_afterLiteral = false;
    // The next piece joins the text without a blank (psql's "\;" or "\:"
    // written right after a word).
    bool m_glue = false;
    // The reading of '...' literals at the scan position (PostgreSQL).
    bool m_backslashes = false;
    qsizetype m_literalEnd = 0;
    LexemePtr m_current;
    // The one statement object a scan that tells its statements fills again for each.
    LexemePtr m_told;
    // The code up to here has gone to the nesting rule (a variable's name,
    // which psql does not read as a word, is left out).
    qsizetype m_fedTo = 0;
    PsqlMeta::VariablesPtr m_variables;
    // Notes met before the next statement begins.
    QList<LexErrPtr> m_pendingNotes;
    CompoundNesting m_nesting;
    PsqlNesting m_psql;
    SqliteNesting m_sqlite;
    PsqlLines m_psqlLines { *this };
};
