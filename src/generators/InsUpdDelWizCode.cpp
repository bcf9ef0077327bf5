/*
 * Builds the ADO client code of the statement wizard. deriveParameters asks the provider to
 * describe the statement's markers on an open connection and returns their type, size, scale,
 * precision and attributes, or the first error. codeText turns those descriptions, the wrapped
 * statement and the connection and command names into VBScript or Visual Basic lines, or hands
 * back the statement alone. basicLiteralText doubles the quotes before the caller wraps the
 * statement, and language names the editor language that matches the option.
 */
#include "InsUpdDelWizCode.h"

#include "AdoHelpers.h"
#include "InsUpdDelWizText.h"
#include "PageScriptText.h"
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoParameters.h>

#include <exception>

namespace {

// Every generated line but the statement's ends with a blank, CR and LF.
const QString NL = QStringLiteral(" \r\n");
// The wrapped statement's block ends with a bare CR LF, without the blank that NL carries.
const QString CrLf = QStringLiteral("\r\n");

} // namespace

InsUpdDelWizCode::Derived InsUpdDelWizCode::deriveParameters(
    const AdoConnectionPtr &connection, const QString &statement)
{
    Derived derived;
    // A null connection and a State() of zero are both refused, and derived.ok stays false.
    if (!connection || !connection->State()) {
        derived.error = QStringLiteral("There is no open connection to derive the parameters on.");
        return derived;
    }
    const AdoCommandPtr command = AdoCommand::create();
    try {
        // The errors are cleared first so that Item(0) in the catch describes this refresh and not
        // an earlier failure.
        connection->Errors().Clear();
        command->setActiveConnection(connection);
        command->setCommandText(statement);
        // Refresh only makes the provider describe the markers of the command text.
        command->Parameters().Refresh();
    } catch (const std::exception &e) {
        // The provider's first error is preferred to the exception's own text, and parameters
        // stays empty.
        derived.error = connection->Errors().Count() > 0 ? connection->Errors().Item(0).Description()
                                                         : QString::fromUtf8(e.what());
        return derived;
    }
    for (const AdoParameterPtr &p : command->Parameters()) {
        // The fields go in the order Parameter declares them: type, size, scale, precision,
        // attributes.
        derived.parameters.append({ p->Type(), p->Size(), p->NumericScale(), p->Precision(), p->Attributes() });
    }
    derived.ok = true;
    return derived;
}

QString InsUpdDelWizCode::basicLiteralText(const QString &statement)
{
    QString text = statement;
    // For example, a"b becomes a""b.
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return text;
}

QString InsUpdDelWizCode::language(Option option)
{
    return option == StatementOnly ? QStringLiteral("SQL") : QStringLiteral("Basic");
}

QString InsUpdDelWizCode::codeText(int kind, Option option, const QString &statement, const QString &wrappedStatement,
    const QString &connectionName, const QString &commandName, const QStringList &columns,
    const QList<Parameter> &parameters)
{
    // StatementOnly ignores every other argument.
    if (option == StatementOnly)
        return statement;

    const QString &con = connectionName;
    const QString &cmd = commandName;
    const bool insert = kind == InsUpdDelWizText::Insert;
    const QChar tab = QLatin1Char('\t');

    // One entry per derived parameter; the INSERT has one per chosen column at
    // least, and a DELETE without parameters one empty entry.
    qsizetype entries = parameters.size();
    // Example: an INSERT of three columns with two derived parameters gets three entries, and the
    // third block and value stay empty strings.
    if (insert)
        entries = std::max(entries, columns.size());
    else if (kind == InsUpdDelWizText::Delete && entries == 0)
        entries = 1;
    QStringList blocks(entries);
    QStringList values(entries);
    // Only derived parameters fill entries; any padding entry stays empty.
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const Parameter &p = parameters.at(i);
        // INSERT parameters take their column's name. All others are named P and their index, so
        // an UPDATE's second parameter is P1.
        const QString name = PageScriptText::vbString(
            insert && i < columns.size() ? columns.at(i) : QStringLiteral("P") + QString::number(i));
        const QString type = AdoHelpers::DecodeADODataType(p.adoType);
        // Only the low byte is kept, so a value of 511 prints as 255.
        const QString scale = QString::number(p.numericScale & 0xFF);
        const QString precision = QString::number(p.precision & 0xFF);
        const QString attributes = QString::number(qint32(p.attributes));
        const QString size = QString::number(qint32(p.size));
        const QString create = cmd + QStringLiteral(".CreateParameter(") + name + QLatin1Char(',') + type
            + QStringLiteral(",adParamInput,") + size + QLatin1Char(')');
        const QString item = cmd + QStringLiteral(".Parameters(") + name + QLatin1Char(')');
        QStringList lines;
        // An INSERT puts CreateParameter on a continuation line after "_" and indents the property
        // lines with a tab. The other kinds append on one line.
        if (insert) {
            lines << cmd + QStringLiteral(".Parameters.Append _") << tab + create
                  << tab + item + QStringLiteral(".numericscale = ") + scale
                  << tab + item + QStringLiteral(".Precision = ") + precision
                  << tab + item + QStringLiteral(".Attributes = ") + attributes;
        } else {
            lines << cmd + QStringLiteral(".Parameters.Append ") + create
                  << item + QStringLiteral(".numericscale = ") + scale
                  << item + QStringLiteral(".Precision = ") + precision
                  << item + QStringLiteral(".Attributes = ") + attributes;
        }
        // The lines are joined with NL, so every line but the block's last ends with a blank, CR
        // and LF.
        blocks[i] = lines.join(NL);
        values[i] = item + QStringLiteral(".Value = <parmvalue>");
    }

    QString text;
    // VBScript creates the objects through server.createobject, while Visual Basic declares them
    // As New.
    if (option == VBScript) {
        text += QStringLiteral("set ") + con + QStringLiteral(" = server.createobject(\"ADODB.Connection\")") + NL;
        text += QStringLiteral("set ") + cmd + QStringLiteral(" = server.createobject(\"ADODB.Command\")") + NL;
        text += con + QStringLiteral(".open <replace-with-connection-info>") + NL;
    } else {
        text += QStringLiteral("dim ") + con + QStringLiteral(" AS New ADODB.Connection") + NL;
        text += QStringLiteral("Dim ") + cmd + QStringLiteral(" AS New ADODB.Command") + NL;
        text += con + QStringLiteral(".Open <replace-with-connection-info>") + NL;
    }
    text += cmd + QStringLiteral(".ActiveConnection = ") + con + NL;
    text += wrappedStatement + CrLf;
    // Only Visual Basic INSERT and UPDATE get a blank after STMT. VBScript and a Visual Basic
    // DELETE do not.
    const bool blankAfterStmt = option == VisualBasic && kind != InsUpdDelWizText::Delete;
    text
        += cmd + (blankAfterStmt ? QStringLiteral(".commandtext = STMT ") : QStringLiteral(".commandtext = STMT")) + NL;
    // VBScript lists what was derived; Visual Basic every entry.
    const qsizetype listed = option == VBScript ? parameters.size() : entries;
    for (qsizetype i = 0; i < listed; ++i)
        text += NL + blocks.at(i);
    // Every block and value line is preceded by NL, so empty entries still add a line break.
    text += NL + NL + QStringLiteral("'Following are the values statements for the parameters") + NL;
    for (qsizetype i = 0; i < listed; ++i)
        text += NL + values.at(i);
    return text;
}
