// Client code that calls a stored procedure: Visual Basic (ADO) and Java (JDBC).
#include "AS400Utils.h"

#include "HostCatalogQuery.h"
#include "RoutineParm.h"
#include <ombRuntime/Session.h>
#include <ombRuntime/SqlText.h>

#include <QSet>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Tab = QStringLiteral("\t");
const QChar Dq = QLatin1Char('"');
using Kind = RoutineParm::Kind;

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString callTarget(const QString &library, const QString &procedure)
{
    return omb::db2Name(library.trimmed()) + QLatin1Char('.') + omb::db2Name(procedure.trimmed());
}

// Inside a VB string literal a double quote is doubled.
QString vbString(QString text)
{
    return text.replace(Dq, QStringLiteral("\"\""));
}

QString javaString(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return text.replace(Dq, QStringLiteral("\\\""));
}

bool isJavaKeyword(const QString &word)
{
    static const QSet<QString> keywords { "abstract", "assert", "boolean", "break", "byte", "case", "catch", "char",
        "class", "const", "continue", "default", "do", "double", "else", "enum", "extends", "final", "finally", "float",
        "for", "goto", "if", "implements", "import", "instanceof", "int", "interface", "long", "native", "new",
        "package", "private", "protected", "public", "return", "short", "static", "strictfp", "super", "switch",
        "synchronized", "this", "throw", "throws", "transient", "try", "void", "volatile", "while", "true", "false",
        "null", "var", "record", "yield", "con1", "Pcall" };
    return keywords.contains(word);
}

// A Java identifier for a host name: characters Java does not take become "_".
QString javaIdentifier(const QString &name)
{
    QString id;
    for (const QChar c : name)
        id += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') || c == QLatin1Char('$')
            ? c
            : QLatin1Char('_');
    if (id.isEmpty() || id.at(0).isDigit() || isJavaKeyword(id))
        id.prepend(QLatin1Char('_'));
    return id;
}

QString vbDirection(const QString &mode)
{
    if (mode == QLatin1String("IN"))
        return QStringLiteral("adParamInput");
    if (mode == QLatin1String("OUT"))
        return QStringLiteral("adParamOutput");
    return QStringLiteral("adParamInputOutput");
}

QString vbType(const RoutineParm &p, const QString &dir)
{
    const QString len = HostCatalogQuery::text(p.length);
    const QString prec = HostCatalogQuery::text(p.precision);
    const auto sized = [&](const char *type) {
        return QLatin1String(type) + QLatin1Char(',') + dir + QLatin1Char(',') + len + QStringLiteral(",space(") + len
            + QStringLiteral("))");
    };
    const auto whole
        = [&](const char *type) { return QLatin1String(type) + QLatin1Char(',') + dir + QStringLiteral(", ,0)"); };
    const auto lob = [&](const char *type) { return QLatin1String(type) + QLatin1Char(',') + dir + QLatin1Char(')'); };
    switch (p.kind()) {
    case Kind::Char:
        return sized("adChar");
    case Kind::VarChar:
        return sized("adVarChar");
    case Kind::Clob:
        return lob("adLongVarChar");
    case Kind::Graphic:
        return sized("adBinary");
    case Kind::VarGraphic:
        return sized("adVarBinary");
    case Kind::DbClob:
        return lob("adLongVarWChar");
    case Kind::Blob:
        return lob("adLongVarBinary");
    case Kind::Binary:
        return sized("adBinary");
    case Kind::VarBinary:
        return sized("adVarBinary");
    case Kind::SmallInt:
        return whole("adSmallInt");
    case Kind::Integer:
        return whole("adInteger");
    case Kind::BigInt:
        return whole("adBigInt");
    case Kind::Double:
        return whole("adDouble");
    case Kind::Real:
        return whole("adSingle");
    case Kind::Numeric:
        return QStringLiteral("adNumeric,") + dir + QLatin1Char(',') + prec + QStringLiteral(",0)");
    case Kind::Decimal:
        return QStringLiteral("adDecimal,") + dir + QLatin1Char(',') + prec + QStringLiteral(",0)");
    case Kind::Timestamp:
        return QStringLiteral("adDBTimeStamp,") + dir + QStringLiteral(", ,NOW())");
    case Kind::Date:
        return QStringLiteral("adDate,") + dir + QStringLiteral(", ,cdate(\"01/01/2000\"))");
    case Kind::Time:
        return QStringLiteral("adDBTime,") + dir + QStringLiteral(", ,TIME())");
    case Kind::Other:
        break;
    }
    // A type ADO has no constant for still makes a statement that compiles.
    return QStringLiteral("adVariant,") + dir + QLatin1Char(')');
}

struct JavaType
{
    const char *field; // also the accessors' type
    const char *setCall;
    const char *typesConstant;
    const char *getCall;
    bool primitive;
};

const JavaType *javaType(Kind kind)
{
    static const JavaType string { "String", "setString", "CHAR", "getString", false };
    static const JavaType varString { "String", "setString", "VARCHAR", "getString", false };
    static const JavaType clob { "java.sql.Clob", "setClob", "CLOB", "getClob", false };
    static const JavaType blob { "java.sql.Blob", "setBlob", "BLOB", "getBlob", false };
    static const JavaType binary { "byte[]", "setBytes", "BINARY", "getBytes", false };
    static const JavaType varBinary { "byte[]", "setBytes", "VARBINARY", "getBytes", false };
    static const JavaType smallInt { "short", "setShort", "SMALLINT", "getShort", true };
    static const JavaType integer { "int", "setInt", "INTEGER", "getInt", true };
    static const JavaType bigInt { "long", "setLong", "BIGINT", "getLong", true };
    static const JavaType numeric { "java.math.BigDecimal", "setBigDecimal", "NUMERIC", "getBigDecimal", false };
    static const JavaType decimal { "java.math.BigDecimal", "setBigDecimal", "DECIMAL", "getBigDecimal", false };
    static const JavaType dbl { "double", "setDouble", "DOUBLE", "getDouble", true };
    static const JavaType real { "float", "setFloat", "REAL", "getFloat", true };
    static const JavaType timestamp { "java.sql.Timestamp", "setTimestamp", "TIMESTAMP", "getTimestamp", false };
    static const JavaType date { "java.sql.Date", "setDate", "DATE", "getDate", false };
    static const JavaType time { "java.sql.Time", "setTime", "TIME", "getTime", false };
    switch (kind) {
    case Kind::Char:
        return &string;
    case Kind::VarChar:
        return &varString;
    case Kind::Graphic:
        return &string;
    case Kind::VarGraphic:
        return &varString;
    case Kind::Clob:
    case Kind::DbClob:
        return &clob;
    case Kind::Blob:
        return &blob;
    case Kind::Binary:
        return &binary;
    case Kind::VarBinary:
        return &varBinary;
    case Kind::SmallInt:
        return &smallInt;
    case Kind::Integer:
        return &integer;
    case Kind::BigInt:
        return &bigInt;
    case Kind::Numeric:
        return &numeric;
    case Kind::Decimal:
        return &decimal;
    case Kind::Double:
        return &dbl;
    case Kind::Real:
        return &real;
    case Kind::Timestamp:
        return &timestamp;
    case Kind::Date:
        return &date;
    case Kind::Time:
        return &time;
    case Kind::Other:
        break;
    }
    return nullptr;
}

} // namespace

QString AS400Utils::Proper(const QString &value)
{
    if (value.isEmpty())
        return value;
    return value.left(1).toUpper() + value.mid(1).toLower();
}

QString AS400Utils::javaClassName(const QString &procedure)
{
    return QStringLiteral("as4_") + javaIdentifier(procedure.trimmed()) + QStringLiteral("_sp");
}

QString AS400Utils::vbProcedureCode(const QString &library, const QString &procedure, const QList<RoutineParm> &parms)
{
    QString text = QStringLiteral("Dim Cmd1 as new ADODB.Command") + CrLf;
    text += QStringLiteral("Cmd1.CommandText = ") + Dq
        + vbString(QStringLiteral("{Call ") + callTarget(library, procedure) + QLatin1Char(' ')
            + placeholders(parms.size()) + QLatin1Char('}'))
        + Dq + CrLf + CrLf;
    for (int i = 0; i < parms.size(); ++i) {
        const RoutineParm &p = parms.at(i);
        const QString name = p.name.isValid() ? p.nameText().trimmed() : QStringLiteral("P%1").arg(i);
        text += QStringLiteral("Cmd1.parameters.append Cmd1.createparameter(") + Dq + vbString(name) + Dq
            + QLatin1Char(',') + vbType(p, vbDirection(p.mode)) + CrLf;
        // ADO takes the scale of a decimal parameter as a property of its own.
        if (p.kind() == Kind::Decimal || p.kind() == Kind::Numeric) {
            const QString item = QStringLiteral("Cmd1.parameters(") + Dq + vbString(name) + Dq + QLatin1Char(')');
            if (const QString prec = HostCatalogQuery::text(p.precision); !prec.isEmpty())
                text += item + QStringLiteral(".Precision = ") + prec + CrLf;
            if (const QString scale = HostCatalogQuery::text(p.scale); !scale.isEmpty())
                text += item + QStringLiteral(".NumericScale = ") + scale + CrLf;
        }
    }
    return text;
}

QString AS400Utils::javaProcedureCode(
    const QString &library, const QString &procedure, const QList<RoutineParm> &parms, const QString &packageName)
{
    QString fields;
    QString statements;
    QString results;
    QString accessors;
    for (int k = 0; k < parms.size(); ++k) {
        const RoutineParm &p = parms.at(k);
        const int n = k + 1;
        const QString name
            = p.name.isValid() ? javaIdentifier(p.nameText().trimmed().toLower()) : QStringLiteral("p%1").arg(n);
        const QString Name = Proper(name);
        QString statement;
        if (const JavaType *t = javaType(p.kind())) {
            const QString type = QLatin1String(t->field);
            fields += Tab + type + Tab + name + (t->primitive ? QStringLiteral(" = 0;") : QStringLiteral(" = null;"))
                + CrLf;
            const QString getter = QStringLiteral("public ") + type + QStringLiteral(" get") + Name
                + QStringLiteral("() {") + CrLf + Tab + QStringLiteral(" return ") + name + QLatin1Char(';') + CrLf
                + QLatin1Char('}') + CrLf + CrLf;
            const QString setter = QStringLiteral("public void set") + Name + QLatin1Char('(') + type
                + QStringLiteral(" new") + Name + QStringLiteral(") {") + CrLf + Tab + name + QStringLiteral(" = new")
                + Name + QLatin1Char(';') + CrLf + QLatin1Char('}') + CrLf + CrLf;
            QString registerText = Tab + QStringLiteral("Pcall.registerOutParameter(") + QString::number(n)
                + QStringLiteral(",Types.") + QLatin1String(t->typesConstant);
            const QString scale = HostCatalogQuery::text(p.scale);
            if ((p.kind() == Kind::Decimal || p.kind() == Kind::Numeric) && !scale.isEmpty())
                registerText += QLatin1Char(',') + scale;
            registerText += QStringLiteral(");");
            const QString setText = Tab + QStringLiteral("Pcall.") + QLatin1String(t->setCall) + QLatin1Char('(')
                + QString::number(n) + QStringLiteral(", ") + name + QStringLiteral(");");
            const QString resultLine = Tab + name + QStringLiteral(" = Pcall.") + QLatin1String(t->getCall)
                + QLatin1Char('(') + QString::number(n) + QStringLiteral(");") + CrLf;
            const bool accessible = p.kind() != Kind::Time;
            if (p.mode == QLatin1String("OUT")) {
                if (accessible)
                    accessors += getter;
                results += resultLine;
                statement = registerText;
            } else if (p.mode == QLatin1String("INOUT")) {
                if (accessible)
                    accessors += getter + setter;
                results += resultLine;
                statement = registerText + CrLf + Tab + setText;
            } else {
                if (accessible)
                    accessors += setter;
                statement = setText;
            }
        }
        statements += statement + CrLf;
    }

    QString text;
    if (!packageName.trimmed().isEmpty())
        text += QStringLiteral("package ") + packageName.trimmed() + QLatin1Char(';') + CrLf + CrLf;
    text += QStringLiteral("import java.sql.*;") + CrLf + CrLf;
    text += QStringLiteral("public class ") + javaClassName(procedure) + QStringLiteral(" {") + CrLf + CrLf;
    text += QStringLiteral("/* Begin Declares */") + CrLf;
    text += Tab + QStringLiteral("CallableStatement Pcall;") + CrLf + CrLf;
    text += fields + CrLf + CrLf;
    text += QStringLiteral("public void execute(Connection con1) throws java.sql.SQLException") + CrLf;
    text += QLatin1Char('{') + CrLf;
    text += Tab + QStringLiteral("Pcall = con1.prepareCall(") + CrLf;
    text += QStringLiteral("       ") + Dq
        + javaString(QStringLiteral("Call ") + callTarget(library, procedure) + placeholders(parms.size())) + Dq
        + QStringLiteral(");") + CrLf + CrLf + CrLf;
    text += statements;
    text += CrLf + CrLf + Tab + QStringLiteral("Pcall.execute();") + CrLf + CrLf;
    text += QStringLiteral("/*Get Results*/") + CrLf + CrLf;
    text += results;
    text += CrLf + QLatin1Char('}') + CrLf + CrLf;
    text += accessors;
    text += CrLf + QLatin1Char('}');
    return text;
}

QString AS400Utils::GenVBProcedureCode(const QString &library, const QString &procedure, const QString &routineName)
{
    // The parameters are the specific routine's; the call names the routine, since
    // an overloaded procedure's specific name is no name to call it by.
    return vbProcedureCode(library, routineName.trimmed().isEmpty() ? procedure : routineName,
        readParms(Session::instance().MainConnection(), HostCatalogQuery::separator(), library, procedure));
}

QString AS400Utils::GenJavaProcedureCode(
    const QString &library, const QString &procedure, const QString &packageName, const QString &routineName)
{
    return javaProcedureCode(library, routineName.trimmed().isEmpty() ? procedure : routineName,
        readParms(Session::instance().MainConnection(), HostCatalogQuery::separator(), library, procedure),
        packageName);
}
