/*
 * Turns a statement and the driver's column and parameter codes into Basic source text, with no
 * state of its own. vbLines makes the lines that build the statement in STMT, quoting each line
 * through vbString. classText puts those lines between generated fields and properties.
 * adoParameterCode puts them after the connection and command setup and adds one parameter block
 * per parameter. classTypeWords and directionName map the driver's codes to the words the
 * generated code uses.
 */
#include "StatementCodeText.h"

#include "AdoHelpers.h"

#include <QStringList>

namespace {

// Every generated line ends with CR LF, whatever line breaks the statement itself used.
const QLatin1String CrLf("\r\n");

// Wraps text in double quotes with each inner quote doubled: a"b becomes "a""b", which Basic reads
// back as a"b.
QString vbString(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString StatementCodeText::vbLines(const QString &statement)
{
    QString text = statement;
    // CR LF is replaced first so that it becomes one LF and not two; a lone CR then becomes LF as
    // well. Example: "a\r\nb\rc" gives the lines a, b and c.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty statement still splits into one empty line, so the output always has at least one
    // STMT line; a trailing line break gives a final empty line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Basic names ignore case, so Stmt and STMT name the same variable.
    QString out = QStringLiteral("Dim Stmt as String") + CrLf + QStringLiteral("Stmt = \"\"") + CrLf;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += QStringLiteral("STMT = STMT & ") + vbString(lines[i]);
        // Only the lines before the last get & vbCrLf, so the built statement has no trailing line
        // break: of two lines, the first ends with & vbCrLf and the second does not.
        if (i + 1 < lines.size())
            out += QStringLiteral(" & vbCrLf");
        out += CrLf;
    }
    return out;
}

QString StatementCodeText::classTypeWords(int adoType)
{
    // Each group of codes maps to one type word; any code not listed falls to " as object".
    switch (adoType) {
    case 2:
    case 3:
    case 16:
    case 20:
        return QStringLiteral(" as integer");
    case 4:
    case 5:
    case 131:
        return QStringLiteral(" as double");
    case 6:
    case 14:
        return QStringLiteral(" AS DECIMAL");
    case 7:
    case 133:
    case 134:
    case 135:
        return QStringLiteral(" AS DATE");
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return QStringLiteral(" as string ");
    default:
        return QStringLiteral(" as object");
    }
}

QString StatementCodeText::classText(const QList<Column> &columns, const QString &statementLines)
{
    QString out = QStringLiteral("Public Class xxxxxxx") + CrLf + CrLf;
    // One private field per column, in column order, named with a leading underscore; an empty
    // column list still gives the statement lines and End Class.
    for (const Column &c : columns)
        out += CrLf + QStringLiteral("private _") + c.name + QLatin1Char(' ') + classTypeWords(c.adoType) + CrLf;
    out += CrLf + CrLf + statementLines + CrLf + CrLf;
    for (const Column &c : columns) {
        out += CrLf + QStringLiteral(" public readonly property ") + c.name + QLatin1Char(' ')
            + classTypeWords(c.adoType) + CrLf + QStringLiteral("   Get") + CrLf + QStringLiteral("       return _")
            + c.name + CrLf + QStringLiteral("   End Get") + CrLf + QStringLiteral("End Property") + CrLf;
    }
    out += QStringLiteral("End Class");
    return out;
}

QString StatementCodeText::directionName(int direction)
{
    switch (direction) {
    case 1:
        return QStringLiteral("adParamInput");
    case 2:
        return QStringLiteral("adParamOutput");
    case 3:
        return QStringLiteral("adParamInputOutput");
    case 4:
        return QStringLiteral("adParamReturnValue");
    default:
        return QStringLiteral("adParamUnknown");
    }
}

QString StatementCodeText::adoParameterCode(const QString &wrappedStatement, const QList<Parameter> &parameters)
{
    QStringList blocks;
    QStringList values;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const Parameter &p = parameters[i];
        // Parameters are named by position from zero, P0, P1 and so on, already quoted for the
        // generated call.
        const QString name = QStringLiteral("\"P%1\"").arg(i);
        const QString head = QStringLiteral("Cmd1.Parameters(") + name;
        // Each block is the Append line followed by the numericscale, Precision and Attributes
        // lines, joined by CR LF; the type word comes from AdoHelpers::DecodeADODataType.
        blocks << QStringLiteral("Cmd1.Parameters.Append Cmd1.CreateParameter(") + name + QLatin1Char(',')
                + AdoHelpers::DecodeADODataType(p.adoType) + QLatin1Char(',') + directionName(p.direction)
                + QLatin1Char(',') + QString::number(p.size) + QLatin1Char(')') + CrLf + head
                + QStringLiteral(").numericscale = ") + QString::number(p.numericScale) + CrLf + head
                + QStringLiteral(").Precision = ") + QString::number(p.precision) + CrLf + head
                + QStringLiteral(").Attributes = ") + QString::number(p.attributes);
        // A returned value has nothing to set.
        if (p.direction == 1 || p.direction == 3)
            values << head + QStringLiteral(").Value = <parmvalue>");
    }
    // The wrapped statement has to assign STMT, since commandtext is taken from it. After it come
    // all the parameter blocks and then all the value lines, each starting on a new line.
    QString out = QStringLiteral("set Con1 = server.createobject(\"ADODB.Connection\")") + CrLf
        + QStringLiteral("set Cmd1 = server.createobject(\"ADODB.Command\")") + CrLf
        + QStringLiteral("Con1.open <replace-with-connection-info>") + CrLf
        + QStringLiteral("Cmd1.ActiveConnection = Con1 ") + CrLf + wrappedStatement + CrLf
        + QStringLiteral("Cmd1.commandtext = STMT") + CrLf;
    for (const QString &b : blocks)
        out += CrLf + b;
    // The heading is written even when no parameter takes a value.
    out += CrLf + CrLf + QStringLiteral("'Following are the values statements for the parameters") + CrLf;
    for (const QString &v : values)
        out += CrLf + v;
    return out;
}
