/*
 * Turns a table's catalog columns into a CREATE TABLE statement. Retrieve loads the library and
 * table definitions, copies each column with fromColDef and, in host mode, takes defaults from
 * hostDefaults' query instead. columnText writes each column's name, type, nullability and
 * default, using hostTypeText in host mode and adoTypeText otherwise. build joins the columns,
 * adds a primary key clause and puts the library before the table name when schemas apply. Lines
 * are broken with CR LF.
 */
#include "CreateTableStatement.h"

#include "CatalogModel.h"
#include "CatalogQuery.h"
#include "ColDef.h"
#include "LibDef.h"
#include "PKDef.h"
#include "TableDef.h"
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SqlText.h>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A value counts only when it is set and not a database null; otherwise callers fall back, such as
// a scale of 0.
bool known(const QVariant &v)
{
    return v.isValid() && !omb::isDbNull(v);
}

QString number(const QVariant &v)
{
    return QString::number(v.toLongLong());
}

// A length that the catalog may leave null, with the LENGTH column as fallback.
QString lengthOf(const CreateTableStatement::Column &c)
{
    // Example: a charMaxLength of 50 gives "50"; a null one gives the column's length.
    return known(c.charMaxLength) ? number(c.charMaxLength) : QString::number(c.length);
}

// "NULL", also as some drivers give it ("NULL::integer", "(NULL)").
bool isNullDefault(const QString &expression)
{
    // Example: "(NULL::integer)" loses its parentheses to "NULL::integer", then its cast to
    // "NULL", and matches; "'NULL'" in quotes does not match.
    QString e = expression.trimmed();
    while (e.startsWith(QLatin1Char('(')) && e.endsWith(QLatin1Char(')')))
        e = e.mid(1, e.size() - 2).trimmed();
    const qsizetype cast = e.indexOf(QStringLiteral("::"));
    // Only a cast after some text is cut; with "::" at the start the text is kept and does not
    // match.
    if (cast > 0)
        e = e.left(cast).trimmed();
    return e.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString CreateTableStatement::hostTypeText(const Column &c)
{
    const QString type = c.type.trimmed();
    // Host types carry spaces around them because columnText puts them right between the name and
    // NOT NULL. Example: DECIMAL with length 9 and scale 2 gives "DECIMAL(9,2) "; a null scale
    // gives "DECIMAL(9,0) ".
    if (type == QLatin1String("DECIMAL") || type == QLatin1String("NUMERIC"))
        return type
            + QStringLiteral("(%1,%2) ").arg(c.length).arg(known(c.scale) ? number(c.scale) : QStringLiteral("0"));
    if (type == QLatin1String("CHAR") || type == QLatin1String("GRAPHIC") || type == QLatin1String("BINARY"))
        return type + QStringLiteral("(%1) ").arg(c.length);
    if (type == QLatin1String("VARCHAR")) {
        const qint64 n = known(c.charMaxLength) ? c.charMaxLength.toLongLong() : c.length;
        // Example: 100 gives " VARCHAR(100) "; 32000 is over 30000 and gives " LONG VARCHAR " with
        // no length.
        return n > 30000 ? QStringLiteral(" LONG VARCHAR ") : QStringLiteral(" VARCHAR(%1) ").arg(n);
    }
    if (type == QLatin1String("VARG")) {
        const qint64 n = known(c.charMaxLength) ? c.charMaxLength.toLongLong() : c.length;
        // The same rule for VARG with a limit of 65000: 70000 gives " LONG VARGRAPHIC ".
        return n > 65000 ? QStringLiteral(" LONG VARGRAPHIC ") : QStringLiteral(" VARGRAPHIC(%1) ").arg(n);
    }
    if (type == QLatin1String("TIMESTMP"))
        return QStringLiteral(" TIMESTAMP ");
    // Large objects and varying binaries need their length: without it the host
    // would create them with its own default size.
    if (type == QLatin1String("CLOB") || type == QLatin1String("BLOB") || type == QLatin1String("DBCLOB"))
        return type + QStringLiteral("(%1) ").arg(lengthOf(c));
    if (type == QLatin1String("VARBIN"))
        return QStringLiteral("VARBINARY(%1) ").arg(lengthOf(c));
    // Any other type name is written as stored, with no length and no padding.
    return type;
}

// Maps ADO type names to SQL types. Lengths come from lengthOf; varying text or binary with no
// known maximum becomes a plain CLOB or BLOB.
QString CreateTableStatement::adoTypeText(const Column &c)
{
    const QString t = c.type.trimmed();
    const QString len = lengthOf(c);
    if (t == QLatin1String("adSmallInt") || t == QLatin1String("adTinyInt") || t == QLatin1String("adUnsignedTinyInt"))
        return QStringLiteral("SMALLINT");
    if (t == QLatin1String("adInteger") || t == QLatin1String("adUnsignedSmallInt"))
        return QStringLiteral("INTEGER");
    if (t == QLatin1String("adBigInt") || t == QLatin1String("adUnsignedInt"))
        return QStringLiteral("BIGINT");
    if (t == QLatin1String("adSingle"))
        return QStringLiteral("REAL");
    if (t == QLatin1String("adDouble"))
        return QStringLiteral("DOUBLE PRECISION");
    // Example: precision 10 with a null scale gives DECIMAL(10,0); a null precision gives plain
    // DECIMAL.
    if (t == QLatin1String("adNumeric") || t == QLatin1String("adDecimal") || t == QLatin1String("adVarNumeric")) {
        if (!known(c.precision))
            return QStringLiteral("DECIMAL");
        return QStringLiteral("DECIMAL(%1,%2)")
            .arg(number(c.precision), known(c.scale) ? number(c.scale) : QStringLiteral("0"));
    }
    if (t == QLatin1String("adCurrency"))
        return QStringLiteral("DECIMAL(19,4)");
    if (t == QLatin1String("adChar") || t == QLatin1String("adWChar"))
        return QStringLiteral("CHAR(%1)").arg(len);
    if (t == QLatin1String("adVarChar") || t == QLatin1String("adVarWChar"))
        return known(c.charMaxLength) ? QStringLiteral("VARCHAR(%1)").arg(len) : QStringLiteral("CLOB");
    if (t == QLatin1String("adLongVarChar") || t == QLatin1String("adLongVarWChar"))
        return known(c.charMaxLength) ? QStringLiteral("CLOB(%1)").arg(len) : QStringLiteral("CLOB");
    if (t == QLatin1String("adBinary"))
        return QStringLiteral("BINARY(%1)").arg(len);
    if (t == QLatin1String("adVarBinary"))
        return QStringLiteral("VARBINARY(%1)").arg(len);
    if (t == QLatin1String("adLongVarBinary"))
        return known(c.charMaxLength) ? QStringLiteral("BLOB(%1)").arg(len) : QStringLiteral("BLOB");
    if (t == QLatin1String("adDBDate") || t == QLatin1String("adDate"))
        return QStringLiteral("DATE");
    if (t == QLatin1String("adDBTime"))
        return QStringLiteral("TIME");
    if (t == QLatin1String("adDBTimeStamp"))
        return QStringLiteral("TIMESTAMP");
    if (t == QLatin1String("adBoolean"))
        return QStringLiteral("BOOLEAN");
    // Unknown names pass through unchanged.
    return t;
}

QString CreateTableStatement::columnText(const Column &c, bool as400Mode)
{
    QString text = QLatin1Char(' ') + omb::db2Name(c.name) + QLatin1Char(' ');
    text += as400Mode ? hostTypeText(c) : adoTypeText(c);
    if (!c.nullable)
        text += QStringLiteral(" NOT NULL ");
    // A default with no expression becomes WITH DEFAULT, an explicit NULL adds nothing, and any
    // other expression is written after DEFAULT.
    if (c.hasDefault) {
        const QString expression = known(c.defaultValue) ? c.defaultValue.toString().trimmed() : QString();
        if (expression.isEmpty())
            text += QStringLiteral(" WITH DEFAULT ");
        else if (!isNullDefault(expression))
            text += QStringLiteral(" DEFAULT ") + expression + QLatin1Char(' ');
    }
    return text;
}

QString CreateTableStatement::build(const QString &library, const QString &table, const QString &separator,
    const QList<Column> &columns, bool as400Mode, const QStringList &primaryKey)
{
    QString sql = QStringLiteral("CREATE TABLE ");
    // A blank library leaves the table name unqualified; the separator is whatever the caller
    // passes in.
    if (!library.trimmed().isEmpty())
        sql += omb::db2Name(library.trimmed()) + separator;
    sql += omb::db2Name(table.trimmed()) + CrLf + QLatin1Char('(');
    for (int i = 0; i < columns.size(); ++i) {
        sql += columnText(columns.at(i), as400Mode);
        // Commas go only between columns, each followed by CR LF, so the last column ends right
        // before the key clause or the closing parenthesis.
        if (i + 1 < columns.size())
            sql += QStringLiteral(", ") + CrLf;
    }
    if (!primaryKey.isEmpty()) {
        QStringList names;
        for (const QString &n : primaryKey)
            names << omb::db2Name(n);
        // The key clause follows the last column after a comma and a line break, with each key
        // name passed through db2Name.
        sql += QStringLiteral(", ") + CrLf + QStringLiteral(" PRIMARY KEY (") + names.join(QStringLiteral(", "))
            + QLatin1Char(')');
    }
    return sql + QLatin1Char(')');
}

CreateTableStatement::Column CreateTableStatement::fromColDef(const ColDef &col)
{
    Column c;
    c.name = col.Name();
    c.type = col.dtype();
    c.length = col.Lng();
    c.scale = col.nScale();
    c.precision = col.nPrec();
    c.charMaxLength = col.CMaxLng();
    c.nullable = col.Nullable();
    c.hasDefault = col.HasDefault();
    c.defaultValue = col.DefaultValue();
    return c;
}

QHash<QString, QString> CreateTableStatement::hostDefaults(const QString &library, const QString &table)
{
    QHash<QString, QString> out;
    // Library and table are bound as parameters; only columns marked has_default 'Y' are read.
    const auto rs = CatalogQuery::open(CatalogQuery::requireConnection(),
        QStringLiteral("select trim(column_name), column_default from qsys2") + CatalogModel::Separator()
            + QStringLiteral("syscolumns where table_schema = ? and table_name = ? and has_default = 'Y'"),
        { library.trimmed(), table.trimmed() }, 1000, CatalogQuery::Cursor::Client);
    // If the recordset did not open, the map is empty, and in Retrieve every host default then
    // becomes unknown and is written as WITH DEFAULT.
    if (rs->State() != adStateOpen)
        return out;
    for (; !rs->Eof(); rs->MoveNext()) {
        // Field 1 is the default expression and field 0 the trimmed column name used as key; null
        // defaults are left out of the map.
        const QVariant v = rs->Fields().Item(1).Value();
        if (known(v))
            out.insert(rs->Fields().Item(0).Value().toString(), v.toString());
    }
    rs->Close();
    return out;
}

std::optional<QString> CreateTableStatement::Retrieve(const QString &library, const QString &table)
{
    const bool as400 = CatalogModel::AS400Mode();
    const LibDefPtr lib = GetLibrary(library.trimmed());
    const TableDefPtr tbl = lib->Table(table.trimmed());
    // An unknown table gives no statement rather than an error.
    if (!tbl)
        return std::nullopt;
    ColumnCollection &cols = tbl->Columns();
    // A column load failure is thrown on to the caller, which shows it as an error.
    if (tbl->ColumnLoadError())
        throw *tbl->ColumnLoadError();
    if (cols.isEmpty())
        return std::nullopt;
    const QHash<QString, QString> defaults = as400 ? hostDefaults(library, table) : QHash<QString, QString>();
    QList<Column> columns;
    for (const ColDefPtr &c : cols) {
        Column column = fromColDef(*c);
        if (as400 && column.hasDefault)
            column.defaultValue = defaults.contains(column.name) ? QVariant(defaults.value(column.name)) : QVariant();
        columns << column;
    }
    // The key pass swallows its own failures: a table whose keys cannot be read
    // is written without them.
    QStringList primaryKey;
    // Key column names pass to build as read; a table without a key gets no key clause.
    if (const PKDefPtr pk = tbl->PrimaryKey())
        primaryKey = pk->ColList();
    // The library qualifies the table in host mode, or when the catalog reports that schemas are
    // supported.
    const bool schemas = as400 || CatalogModel::SchemasSupported();
    return build(schemas ? lib->Name() : QString(), tbl->Name(), CatalogModel::Separator(), columns, as400, primaryKey);
}
