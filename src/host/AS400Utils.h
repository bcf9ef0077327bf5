#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class odbcstmt;
class AdoConnection;
class RoutineParm;

// Host utilities. The class keeps no state between calls: make one for each use.
//
// SaveToMember writes lines as the records of a member of a source physical file
// over the program's ODBC connection (MainOdbcConnection), whose host job keeps
// the file override it sets. It never asks the user anything: a failure comes
// back as false with errorText() for the caller to show.
class AS400Utils
{
public:
    enum class SaveResult {
        Saved,
        // The member holds records and overwriting was not allowed.
        MemberExists,
        // Library, file or member breaks the host's name rules; nothing was sent.
        InvalidName,
        NotConnected,
        // The host refused a step; the member keeps what it held before.
        HostError,
        // The copy failed and the member could not be read back; the new text is
        // kept whole in the scratch member named in errorText().
        Lost,
    };

    // Records of a source member hold the text; sequence numbers carry two decimals.
    static constexpr int MaxLines = 9999;

    // Writes the lines, in order, as records with the sequence numbers 1, 2, 3...
    // and today's source date. T holds an editor's lines as it counts them: a
    // text that ends with a line end has an empty last line after it, which lies
    // past the end of the text and is no record (a member read into an editor
    // ends every record with a line end, so it comes back unchanged). A member that holds records is replaced only when
    // overwrite is set. The whole new text is written to a scratch member of the
    // file first; the member is then replaced (or added) by one copy command on
    // the host (CPYF ... MBROPT(*REPLACE)), so that it holds its old text or the
    // whole new one at every moment. errorText() says which it holds, and names
    // the scratch member whenever that is left behind.
    bool SaveToMember(const QString &vLibrary, const QString &vFileName, const QString &vMember, bool vOverWrite,
        const QStringList &T);

    // The text of a view's definition from the host's cross-reference (QADBXLFI) on
    // the main connection. Raises OmbError 123321123 (source "AS400Utils") when the
    // host has no such view or keeps no definition for it.
    QString GetViewDefinition(const QString &library, const QString &view);

    // --- Texts rebuilt from the host catalog. Lines end with CR LF (a routine's
    // text: as its body's lines end, see retrievedBody); a null
    // catalog value adds nothing. The connection is the caller's (the main
    // connection); the separator joins library and object ("." or "/", anything
    // else reads as "."). Data-access errors reach the caller.

    // The SQL text broken into lines: after each ";" and before SELECT, FROM,
    // WHERE and ORDER BY written as words in capitals. Literals, delimited names
    // and comments are left as they are, so the text means what it meant.
    static QString SQLParse(const QString &text);

    // A routine's body (procedure, function or trigger) as a retrieve gives it
    // back, with the line end of the whole retrieved text. A body with line
    // breaks of its own is the text as it was written: it comes back as stored,
    // and the text it goes into ends every line as the body does (its first
    // line end), so that compiling it again stores the same body. A body kept
    // on one line is broken into lines once (after its BEGIN or BEGIN ATOMIC
    // when afterOpener is set, then as SQLParse does), with CR LF throughout;
    // compiled again, it is a body with line breaks and stays as it is.
    struct RetrievedBody
    {
        QString text;
        QString lineEnd;
    };
    static RetrievedBody retrievedBody(const QString &stored, bool afterOpener);
    // The first line end of a text (CR LF, LF or CR); empty when it has none.
    static QString firstLineEnd(const QString &text);
    // The program's own text, written with CR LF, with every CR LF made lineEnd.
    static QString withLineEnd(const QString &text, const QString &lineEnd);

    // The whole CREATE PROCEDURE / CREATE FUNCTION statement: the declaration,
    // a marker comment and the body kept by the catalog (see retrievedBody for
    // its lines and line ends). Raises OmbError 123321123 "Error Retrieveing
    // Procedure Code" when the catalog has no routine.
    QString RetrieveProcedureDef(const QString &specificSchema, const QString &specificName,
        const QString &procedureName, const std::shared_ptr<AdoConnection> &connection, const QString &separator);
    QString RetrieveFunctionDef(const QString &specificSchema, const QString &specificName, const QString &functionName,
        const std::shared_ptr<AdoConnection> &connection, const QString &separator);
    // The declarations alone. Raise OmbError 123321123 when the catalog has no routine.
    QString ParseProcHeader(const QString &library, const QString &procedureName, const QString &specificName,
        const std::shared_ptr<AdoConnection> &connection, const QString &separator);
    QString ParseFuncHeader(const QString &library, const QString &functionName, const QString &specificName,
        const std::shared_ptr<AdoConnection> &connection, const QString &separator);
    // The CREATE TRIGGER statement; empty when the catalog does not know the trigger.
    // Its body and line ends as retrievedBody gives them (broken after BEGIN when
    // kept on one line); the WHEN condition as the catalog keeps it.
    QString ParseTrigger(const QString &triggerName, const QString &triggerSchema,
        const std::shared_ptr<AdoConnection> &connection, const QString &separator);

    // Client code that calls a procedure, from its parameter rows read on the
    // main connection (library = specific schema, procedure = specific name). The
    // call names the routine name when one is given, else the specific name.
    QString GenVBProcedureCode(
        const QString &library, const QString &procedure, const QString &routineName = QString());
    // A Java class "as4_<name called>_sp"; the package line only when a package is given.
    QString GenJavaProcedureCode(const QString &library, const QString &procedure,
        const QString &packageName = QString(), const QString &routineName = QString());
    // The same texts from parameter rows in hand.
    static QString vbProcedureCode(const QString &library, const QString &procedure, const QList<RoutineParm> &parms);
    static QString javaProcedureCode(const QString &library, const QString &procedure, const QList<RoutineParm> &parms,
        const QString &packageName = QString());
    // The class name the Java code declares (and so its file's name without ".java").
    static QString javaClassName(const QString &procedure);
    // The declaration text of procedure and function parameter lists.
    static QString procedureParmList(const QList<RoutineParm> &parms);
    static QString functionParmList(const QList<RoutineParm> &parms);
    // First character in capitals, the rest in small letters.
    static QString Proper(const QString &value);

    // The parameter rows of a routine, in ordinal order.
    static QList<RoutineParm> readParms(const std::shared_ptr<AdoConnection> &connection, const QString &separator,
        const QString &library, const QString &specificName);

    SaveResult lastResult() const { return m_result; }
    QString errorText() const { return m_error; }

    // The source date of a record: YYMMDD as a number ("260305" for 5 March 2026).
    static QString sourceDate(const QDate &date);

    // Tests make a block of records fail: called before each block is written
    // with the member and the first line number (from 1); false fails the block.
    using BlockHook = std::function<bool(const QString &member, int firstLine)>;
    static void setBlockHook(BlockHook hook);
    // Tests act just before the member is replaced from the scratch member;
    // false fails the copy as a host refusal would.
    using ReplaceHook = std::function<bool(const QString &member)>;
    static void setReplaceHook(ReplaceHook hook);

private:
    struct Record
    {
        QVariant seq;
        QVariant date;
        QString text;
    };

    bool fail(SaveResult result, const QString &text);
    bool hostCommand(const QString &command, QString *error = nullptr);
    bool overrideTo(const QString &member, QString *error = nullptr);
    bool readRecords(QList<Record> *records, QString *error);
    bool writeLines(const QString &member, const QStringList &lines, QString *error);
    bool readThroughMainConnection(const QString &member, QStringList *lines, QString *error);
    bool countIs(qint64 expected, QString *error);
    QString scratchMember();
    QString statementError();

    std::shared_ptr<odbcstmt> m_stmt;
    QString m_library;
    QString m_file;
    QString m_member;
    QString m_sqlName;
    SaveResult m_result = SaveResult::Saved;
    QString m_error;
};
