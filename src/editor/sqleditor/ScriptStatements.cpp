#include "ScriptStatements.h"

namespace {

const QString NoStatementOperation = QStringLiteral("No Statement");
const QString ParseErrorOperation = QStringLiteral("Parse Error");

} // namespace

const QString &ScriptStatements::noStatementDescription()
{
    static const QString text = QStringLiteral(
        "Ensure that 1) you have a statement in the editor and 2) the statement is ended with a ';' character");
    return text;
}

ScriptStatements::ScriptStatements(SQLPrs1 &splitter, const QString &editorText, SqlDialect dialect)
    : m_splitter(splitter)
    , m_editorText(editorText)
{
    m_editorText.replace(QLatin1Char('\t'), QLatin1Char(' '));
    m_script = SQLPrs1::fromEditorText(m_editorText);
    m_splitter.Dialect = dialect;
    // A literal over lines sends the line break the editor holds.
    m_splitter.LiteralLineBreak
        = m_editorText.contains(QLatin1Char('\r')) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    m_splitter.ScanScript(m_script);
    // Only a ";" that ends a statement counts, as the splitter reads it: one
    // inside a literal, a delimited name, a comment or a compound body ends nothing.
    // A text without any ";" is one statement, as written. Where a server may
    // read a text with ";" otherwise, it is one statement, sent as written, when
    // a server reads it as one under either comment rule (DB2 and PostgreSQL
    // nest comments, SQLite does not): the server then reads the text itself,
    // and nothing is cut.
    if (!m_splitter.FirstDoubt || !m_editorText.contains(QLatin1Char(';')))
        m_whole = !m_splitter.MetTerminator && m_splitter.holdsStatementAfterScan();
    else
        m_whole = m_splitter.holdsStatementAfterScan()
            && (SQLPrs1::serverReadsOneStatement(m_editorText, true)
                || SQLPrs1::serverReadsOneStatement(m_editorText, false));
}

QString ScriptStatements::wholeSql(bool *asWritten) const
{
    *asWritten = !m_editorText.contains(QLatin1Char(';')) || m_splitter.FirstDoubt;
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
    operation->clear();
    return QString();
}

ScriptStatements::Pick ScriptStatements::at(qint32 line) const
{
    Pick p;
    if (m_whole) {
        bool asWritten = false;
        p.sql = wholeSql(&asWritten);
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
        b.statements = { s };
        return b;
    }
    const qint32 first = m_splitter.FindStmt(line);
    if (first == 0) {
        b.errOperation = NoStatementOperation;
        b.errDescription = noStatementDescription();
        return b;
    }
    // The batch ignores the splitter's findings about single statements, but
    // never sends a text the splitter may have cut otherwise than a server.
    const LexemePtr &last = m_splitter.Statements.last();
    if (m_splitter.FirstDoubt && last->EndOffset >= m_splitter.FirstDoubt->Offset) {
        b.errOperation = ParseErrorOperation;
        b.errDescription = m_splitter.FirstDoubt->Text;
        return b;
    }
    b.statements = m_splitter.Statements.mid(first - 1);
    return b;
}
