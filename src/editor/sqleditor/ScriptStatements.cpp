#include "ScriptStatements.h"
#include "PsqlCopy.h"

namespace {

const QString NoStatementOperation = QStringLiteral("No Statement");
const QString ParseErrorOperation = QStringLiteral("Parse Error");

QString readOtherwise(bool backslashEscapes)
{
    return QStringLiteral("A statement above this one in the script sets standard_conforming_strings, and the server "
                          "reads strings %1 backslash escapes now: it would not take this text as this one statement. "
                          "Run that statement first, or Execute All From Cursor Pos from it.")
        .arg(backslashEscapes ? QStringLiteral("with") : QStringLiteral("without"));
}

} // namespace

const QString &ScriptStatements::noStatementDescription()
{
    static const QString text = QStringLiteral(
        "Ensure that 1) you have a statement in the editor and 2) the statement is ended with a ';' character");
    return text;
}

ScriptStatements::ScriptStatements(
    SQLPrs1 &splitter, const QString &editorText, SqlDialect dialect, StringEscapes escapes)
    : m_splitter(splitter)
    , m_editorText(editorText)
    , m_dialect(dialect)
    , m_escapes(dialect == SqlDialect::PostgreSQL ? escapes : StringEscapes())
{
    // TABs stay: the splitter reads them as blanks, and the text sent keeps them.
    m_script = SQLPrs1::fromEditorText(m_editorText);
    prepare(m_splitter);
    m_splitter.ScanScript(m_script);
    // Only a ";" that ends a statement counts, as the splitter reads it: one
    // inside a literal, a delimited name, a comment or a compound body ends nothing.
    // A text without any ";" is one statement, as written. Where a server may
    // read a text with ";" otherwise, it is one statement, sent as written, when
    // a server reads it as one under either comment rule (DB2 and PostgreSQL
    // nest comments, SQLite does not): the server then reads the text itself,
    // and nothing is cut.
    // psql's meta-commands are no SQL: a text holding one is never sent as
    // written, only as the splitter reads it, and not where one of them makes
    // the rest of it another text to psql.
    if (m_splitter.MetMetaCommand)
        m_whole = !m_splitter.FirstDoubt && !m_splitter.MetTerminator && m_splitter.holdsStatementAfterScan();
    else if (!m_splitter.FirstDoubt || !m_editorText.contains(QLatin1Char(';')))
        m_whole = !m_splitter.MetTerminator && m_splitter.holdsStatementAfterScan();
    else
        m_whole = m_splitter.holdsStatementAfterScan()
            && (SQLPrs1::serverReadsOneStatement(m_editorText, true)
                || SQLPrs1::serverReadsOneStatement(m_editorText, false));
}

void ScriptStatements::prepareReading(SQLPrs1 &splitter, SqlDialect dialect, bool backslashEscapes, bool atReset)
{
    splitter.Dialect = dialect;
    splitter.BackslashEscapes = dialect == SqlDialect::PostgreSQL && backslashEscapes;
    splitter.BackslashEscapesAtReset = dialect == SqlDialect::PostgreSQL && atReset;
    // psql feeds the lines after a COPY ... FROM STDIN the server accepts to it as its data.
    splitter.DataFollows = [](const QString &text) { return PsqlCopy::statementReadsData(text); };
}

void ScriptStatements::prepare(SQLPrs1 &splitter) const
{
    prepareReading(splitter, m_dialect, m_escapes.now, m_escapes.atReset);
    // A literal over lines sends the line break the editor holds.
    splitter.LiteralLineBreak
        = m_editorText.contains(QLatin1Char('\r')) ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

bool ScriptStatements::readsAlike(const LexemePtr &s, bool backslashEscapes) const
{
    SQLPrs1 scan;
    prepare(scan);
    scan.BackslashEscapes = backslashEscapes;
    scan.VariablesAtStart = s->Variables;
    scan.ScanScript(m_script.left(s->EndOffset + 1), s->StartOffset);
    if (scan.Statements.size() != 1 || scan.FirstDoubt || scan.Statements.first()->Text != s->Text)
        return false;
    // The same findings, but those between statements, which one statement alone cannot have.
    const auto own = [](const QList<LexErrPtr> &errors) {
        QStringList texts;
        for (const LexErrPtr &e : errors)
            if (e->Text != QLatin1String("Multiple statements on line."))
                texts << e->Text;
        return texts;
    };
    return own(scan.Statements.first()->Errors) == own(s->Errors);
}

QString ScriptStatements::wholeSql(bool *asWritten) const
{
    *asWritten = !m_splitter.MetMetaCommand && (!m_editorText.contains(QLatin1Char(';')) || m_splitter.FirstDoubt);
    if (*asWritten)
        return m_editorText;
    return m_splitter.Statements.value(0)->Text;
}

QString ScriptStatements::refusal(const LexemePtr &s, QString *operation) const
{
    *operation = ParseErrorOperation;
    // From the first place a server may read otherwise, the statement's end and
    // text are the splitter's guess: that is the reason, unless the statement's
    // own first finding is that very place.
    const LexErrPtr &doubt = m_splitter.FirstDoubt;
    if (doubt && s->EndOffset >= doubt->Offset && (s->Errors.isEmpty() || s->Errors.first()->Offset != doubt->Offset))
        return doubt->Text;
    if (!s->Errors.isEmpty())
        return s->Errors.first()->Text;
    if (s->Interpolated)
        return s->Interpolated->Text;
    if (s->BackslashEscapes != m_escapes.now && !readsAlike(s, m_escapes.now))
        return readOtherwise(m_escapes.now);
    operation->clear();
    return QString();
}

ScriptStatements::Pick ScriptStatements::at(qint32 line) const
{
    Pick p;
    if (m_whole) {
        if (const LexemePtr s = m_splitter.Statements.value(0); s && s->Interpolated) {
            p.errOperation = ParseErrorOperation;
            p.errDescription = s->Interpolated->Text;
            return p;
        }
        bool asWritten = false;
        p.sql = wholeSql(&asWritten);
        if (const LexemePtr s = m_splitter.Statements.value(0))
            for (const LexErrPtr &note : s->Notes)
                p.notes << note->Text;
        p.written = m_script.trimmed();
        if (!asWritten)
            p.markLine = m_splitter.Statements.value(0)->BodyStartLine - 1;
        return p;
    }
    const LexemePtr s = m_splitter.Findline(line);
    if (!s) {
        p.errOperation = NoStatementOperation;
        p.errDescription = noStatementDescription();
        return p;
    }
    p.errDescription = refusal(s, &p.errOperation);
    if (!p.ok())
        return p;
    p.sql = s->Text;
    for (const LexErrPtr &note : s->Notes)
        p.notes << note->Text;
    // As written, lines and comments kept, without the text of its neighbours
    // on the same lines and without its closing ";".
    p.written = m_script.mid(s->StartOffset, s->EndOffset - s->StartOffset).trimmed();
    p.markLine = s->BodyStartLine - 1;
    return p;
}

ScriptStatements::Batch ScriptStatements::from(qint32 line) const
{
    Batch b;
    if (m_whole) {
        bool asWritten = false;
        auto s = std::make_shared<Lexeme>();
        if (const LexemePtr scanned = m_splitter.Statements.value(0))
            *s = *scanned;
        else
            s->BodyStartLine = s->StartLine = 1;
        s->Text = wholeSql(&asWritten);
        return batchOf({ s }, LexErrPtr());
    }
    const qint32 first = m_splitter.FindStmt(line);
    if (first == 0) {
        b.errOperation = NoStatementOperation;
        b.errDescription = noStatementDescription();
        return b;
    }
    return batchOf(m_splitter.Statements.mid(first - 1), m_splitter.FirstDoubt);
}

ScriptStatements::Batch ScriptStatements::batchOf(const QList<LexemePtr> &statements, const LexErrPtr &doubt)
{
    Batch b;
    // The batch ignores the splitter's findings about single statements, but
    // never sends a text the splitter may have cut otherwise than a server.
    if (statements.isEmpty() || (doubt && statements.last()->EndOffset >= doubt->Offset)) {
        b.errOperation = statements.isEmpty() ? NoStatementOperation : ParseErrorOperation;
        b.errDescription = statements.isEmpty() ? noStatementDescription() : doubt->Text;
        return b;
    }
    // Nor a statement that psql would send with a variable's value in it.
    for (const LexemePtr &s : statements) {
        if (s->Interpolated) {
            b.errOperation = ParseErrorOperation;
            b.errDescription = QStringLiteral("Line %1: %2").arg(s->Interpolated->Line).arg(s->Interpolated->Text);
            return b;
        }
    }
    b.statements = statements;
    return b;
}

ScriptStatements::Batch ScriptStatements::readFrom(const LexemePtr &statement, bool backslashEscapes) const
{
    SQLPrs1 scan;
    prepare(scan);
    scan.BackslashEscapes = backslashEscapes;
    scan.VariablesAtStart = statement->Variables;
    scan.ScanScript(m_script, statement->StartOffset);
    // The statement keeps its lines above, which the scan from its start does not see.
    if (!scan.Statements.isEmpty())
        scan.Statements.first()->StartLine = statement->StartLine;
    return batchOf(scan.Statements, scan.FirstDoubt);
}
