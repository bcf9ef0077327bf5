/*
 * Composes the INSERT, UPDATE and DELETE texts of the statement wizard and the ADO
 * parameter-append lines for the chosen columns. Every catalog name goes through name, which picks
 * the DB2 or the generic quoting helper by mode. tableReference joins schema and table with the
 * caller's separator. makeParms matches each chosen column against the catalog descriptions by
 * name and takes the type and size arguments from parameterSuffix, which maps DB2 type names and
 * ADO constant names onto CreateParameter arguments.
 */
#include "InsUpdDelWizText.h"

#include "PageScriptText.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SqlText.h>

#include <QRegularExpression>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QChar Tab = QLatin1Char('\t');

// A value counts only when it is valid, not DbNull and not blank as text, so a null or all-blank
// field reads as absent.
bool present(const QVariant &v)
{
    return v.isValid() && !omb::isDbNull(v) && !v.toString().trimmed().isEmpty();
}

// An absent value yields an empty string. A present value that is not numeric converts to 0
// through toLongLong.
QString number(const QVariant &v)
{
    return present(v) ? QString::number(v.toLongLong()) : QString();
}

// The size written after a sized type: the catalog's measure, else the length.
QString sizeText(const QVariant &measure, const InsUpdDelWizText::ColumnInfo &column)
{
    // Example: with no measure and a length of 10 the size is "10". With neither, the size is
    // empty and the suffix reads ",adChar,adParamInput,)".
    const QString text = number(measure);
    return text.isEmpty() ? number(column.length) : text;
}

QString sized(const QString &adoType, const QString &size)
{
    // Example: sized("adChar", "10") gives ",adChar,adParamInput,10)".
    return QLatin1Char(',') + adoType + QStringLiteral(",adParamInput,") + size + QLatin1Char(')');
}

QString plain(const QString &adoType)
{
    return QLatin1Char(',') + adoType + QStringLiteral(",adParamInput)");
}

} // namespace

QString InsUpdDelWizText::name(const QString &name, bool as400Mode)
{
    return as400Mode ? omb::db2Name(name) : omb::genericSqlName(name);
}

QString InsUpdDelWizText::tableReference(const QString &library, const QString &table, const QString &separator,
    bool as400Mode, bool schemaLess, const QString &sourceSchema)
{
    // When schemaLess is set, sourceSchema replaces the library even if the library is given.
    // Either way, an empty schema names the table alone.
    const QString schema = schemaLess ? sourceSchema : library;
    if (schema.isEmpty())
        return name(table, as400Mode);
    return name(schema, as400Mode) + separator + name(table, as400Mode);
}

QString InsUpdDelWizText::insertStatement(const QString &table, const QStringList &columns, bool as400Mode)
{
    QStringList names;
    QStringList markers;
    for (const QString &c : columns) {
        names << name(c, as400Mode);
        markers << QStringLiteral("?");
    }
    // Example for columns A and B: "INSERT INTO t", CR LF, TAB " ( A, B ) ", CR LF, TAB "VALUES (
    // ?, ? )", CR LF. An empty column list gives empty parentheses.
    return QStringLiteral("INSERT INTO ") + table + CrLf + Tab + QStringLiteral(" ( ")
        + names.join(QStringLiteral(", ")) + QStringLiteral(" ) ") + CrLf + Tab + QStringLiteral("VALUES ( ")
        + markers.join(QStringLiteral(", ")) + QStringLiteral(" )") + CrLf;
}

QString InsUpdDelWizText::updateStatement(
    const QString &table, const QStringList &columns, const QString &where, bool as400Mode)
{
    QString text = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        text += name(columns.at(i), as400Mode);
        // Every column but the last ends with " = ?, " and a CR LF TAB. The last ends with " = ? "
        // and a CR LF. So A and B give "UPDATE t SET A = ?, " CR LF TAB "B = ? " CR LF.
        text += i + 1 < columns.size() ? QStringLiteral(" = ?, ") + CrLf + Tab : QStringLiteral(" = ? ") + CrLf;
    }
    // The where text follows a tab exactly as typed, with no line break after it.
    if (hasWhere(where))
        text += Tab + QStringLiteral("Where ") + where;
    return text;
}

QString InsUpdDelWizText::deleteStatement(const QString &table, const QString &where)
{
    QString text = QStringLiteral("DELETE FROM ") + table + CrLf;
    // A blank where text leaves only the first line, "DELETE FROM t" and CR LF.
    if (hasWhere(where))
        text += Tab + QStringLiteral(" WHERE ") + where;
    return text;
}

bool InsUpdDelWizText::hasWhere(const QString &where)
{
    return !where.trimmed().isEmpty();
}

void InsUpdDelWizText::makeParms(
    const QStringList &columns, const QList<ColumnInfo> &info, const QString &commandName, QStringList &lines)
{
    // Padding makes lines[i] valid for every column. A longer list is not shortened.
    while (lines.size() < columns.size())
        lines << QString();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // The match is on the exact text of columnName, and the first matching description wins. A
        // column with no match keeps its previous line.
        for (const ColumnInfo &column : info) {
            if (column.columnName.toString() != columns.at(i))
                continue;
            lines[i] = commandName + QStringLiteral(".Parameters.Append ") + commandName
                + QStringLiteral(".CreateParameter(") + PageScriptText::vbString(columns.at(i))
                + parameterSuffix(column);
            break;
        }
    }
}

QString InsUpdDelWizText::parameterSuffix(const ColumnInfo &column)
{
    // The type is compared after trimming and case-sensitively, so "CHAR  " matches CHAR but
    // "char" falls through to the last case.
    const QString type = column.dataType.toString().trimmed();
    // Character types are sized by their maximum length and binary types by their octet length,
    // each falling back to the column's length.
    const QString maxlen = sizeText(column.characterMaximumLength, column);
    const QString octets = sizeText(column.characterOctetLength, column);

    // The DB2 type names of the host column catalogue.
    if (type == QLatin1String("CHAR"))
        return sized(QStringLiteral("adChar"), maxlen);
    if (type == QLatin1String("VARCHAR"))
        return sized(QStringLiteral("adVarChar"), maxlen);
    if (type == QLatin1String("CLOB"))
        return sized(QStringLiteral("adLongVarChar"), maxlen);
    // Graphic strings are double-byte text, not bytes: wide character
    // parameters sized in characters.
    if (type == QLatin1String("GRAPHIC"))
        return sized(QStringLiteral("adWChar"), maxlen);
    if (type == QLatin1String("VARGRAPHIC") || type == QLatin1String("VARG"))
        return sized(QStringLiteral("adVarWChar"), maxlen);
    if (type == QLatin1String("DBCLOB"))
        return sized(QStringLiteral("adLongVarWChar"), maxlen);
    if (type == QLatin1String("BINARY"))
        return sized(QStringLiteral("adBinary"), octets);
    if (type == QLatin1String("VARBIN") || type == QLatin1String("VARBINARY") || type == QLatin1String("ROWID"))
        return sized(QStringLiteral("adVarBinary"), octets);
    if (type == QLatin1String("BLOB"))
        return sized(QStringLiteral("adLongVarBinary"), octets);
    if (type == QLatin1String("SMALLINT"))
        return plain(QStringLiteral("adSmallInt"));
    if (type == QLatin1String("INTEGER"))
        return plain(QStringLiteral("adInteger"));
    if (type == QLatin1String("BIGINT"))
        return plain(QStringLiteral("adBigInt"));
    // NUMERIC returns its own literal, with the direction written in lower case and no size.
    if (type == QLatin1String("NUMERIC"))
        return QStringLiteral(",adNumeric,adparaminput)");
    if (type == QLatin1String("DECIMAL") || type == QLatin1String("DECFLOAT"))
        return plain(QStringLiteral("adDecimal"));
    if (type == QLatin1String("DOUBLE PRECISION") || type == QLatin1String("DOUBLE") || type == QLatin1String("FLOAT"))
        return plain(QStringLiteral("adDouble"));
    if (type == QLatin1String("REAL"))
        return plain(QStringLiteral("adSingle"));
    if (type == QLatin1String("TIMESTMP") || type == QLatin1String("TIMESTAMP"))
        return plain(QStringLiteral("adDBTimeStamp"));
    if (type == QLatin1String("DATE"))
        return plain(QStringLiteral("adDBDate"));
    if (type == QLatin1String("TIME"))
        return plain(QStringLiteral("adDBTime"));

    // Generic catalogs give the ADO constant's name itself; it is sized when
    // the catalog gives a length.
    if (type.startsWith(QLatin1String("ad")) && type.size() > 2 && type.at(2).isUpper()) {
        const QString size = number(column.characterMaximumLength);
        return size.isEmpty() ? plain(type) : sized(type, size);
    }
    // Any other type (XML, DATALINK, a distinct type) is passed as text of the
    // column's length, which the server converts on assignment.
    return sized(QStringLiteral("adVarChar"), maxlen);
}
