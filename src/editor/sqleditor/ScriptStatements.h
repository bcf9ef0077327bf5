#pragma once
#include "SQLPrs1.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the commands that take statements from an SQL editor's script read
// from it, all from one scan: whether the text is one statement as it stands,
// the statement at a line and the statements from it on, each with the text
// sent to the server, or the reason why none may be sent.
//
// The rule for the text sent: a script that holds a statement and no ";" that
// ends one is that statement. Without any ";" it is sent as written. With a
// ";" inside a literal or a comment, it is sent as the splitter reads it,
// comments left out (a driver may take a ";" in a comment for a second
// statement: SQLite's refuses the text); where the server may read it
// otherwise (SQLPrs1::FirstDoubt), it is one statement when a server reads it
// as one under either comment rule, and is sent as written. The script is read
// by the connected server's rules (SqlDialect). In a script of several
// statements a statement's text is the splitter's, and from the first place
// where the server may read the text otherwise no statement is sent: its
// reason is shown instead, so that no cut text ever runs. On PostgreSQL the
// script's '...' literals are read as the server reads them (StringEscapes),
// from its setting when the command begins and, after a statement of the
// script that changes the setting, as the server will read the statements
// after it; a statement the server would read otherwise now is not sent.
// psql's meta-commands are read as psql reads them (SQLPrs1): those that
// change no statement are passed over with a note, a statement that psql
// would send with a variable's value in it is refused, and from a command
// that changes what psql sends on, nothing is sent. Every character typed in
// a statement's literals reaches the server as typed, TABs included.
class ScriptStatements
{
public:
    // Scans the editor's text (any line breaks) once with the splitter by
    // the dialect's rules; the splitter keeps the results until its next scan.
    ScriptStatements(
        SQLPrs1 &splitter, const QString &editorText, SqlDialect dialect, StringEscapes escapes = StringEscapes());

    // The text holds a statement and no ";" that ends one.
    bool whole() const { return m_whole; }
    // The editor's text with CR LF line breaks, as the splitter reads it
    // (every TAB kept: the splitter reads one as a blank).
    const QString &scriptText() const { return m_script; }

    struct Pick
    {
        // What is sent; empty when there is none (then the error below says why).
        QString sql;
        // The statement as written: its lines and comments, without its closing ";".
        QString written;
        // The editor line (from 0) to mark, or -1.
        qint32 markLine = -1;
        // What the editor passed over in the statement's range: psql's
        // meta-commands that change no statement's text, one note each.
        QStringList notes;
        QString errOperation;
        QString errDescription;
        bool ok() const { return errOperation.isEmpty(); }
    };
    // The statement covering a splitter line (from 1).
    Pick at(qint32 line) const;

    struct Batch
    {
        // From the statement covering the line to the last, with the text each sends.
        QList<LexemePtr> statements;
        QString errOperation;
        QString errDescription;
        bool ok() const { return errOperation.isEmpty(); }
    };
    Batch from(qint32 line) const;
    // The statements from the one given (of this script) to the last, read
    // anew from its start with the server's reading of '...' literals there:
    // a batch goes on so once the server reads them otherwise than the script
    // said (a SET undone by a rollback, a function that set it).
    Batch readFrom(const LexemePtr &statement, bool backslashEscapes) const;

    static const QString &noStatementDescription();

    // What the splitter needs to read a script as the connected server (and
    // psql) reads it: the dialect, the reading of '...' literals where it
    // begins and after a RESET, and which statements psql feeds data to. The
    // commands and the editor's colours read by this one rule.
    static void prepareReading(SQLPrs1 &splitter, SqlDialect dialect, bool backslashEscapes, bool atReset);

private:
    // The text a whole script sends, and whether it is the text as written.
    QString wholeSql(bool *asWritten) const;
    // Why the statement may not be sent, or "" when it may.
    QString refusal(const LexemePtr &s, QString *operation) const;
    // Whether the server, reading '...' literals so, takes the statement's
    // text up to its ";" as this one statement.
    bool readsAlike(const LexemePtr &s, bool backslashEscapes) const;
    // The batch's rule over statements and their splitter's first doubt.
    static Batch batchOf(const QList<LexemePtr> &statements, const LexErrPtr &doubt);
    void prepare(SQLPrs1 &splitter) const;

    SQLPrs1 &m_splitter;
    QString m_editorText;
    QString m_script;
    SqlDialect m_dialect;
    StringEscapes m_escapes;
    bool m_whole = false;
};
