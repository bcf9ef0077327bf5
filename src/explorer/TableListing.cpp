/*
 * Turns a library's table collection into the rows of the table listing grids. select walks the
 * collection in order and keeps each table that passes passesText and then passesKind. rowTexts
 * gives the eleven cell texts of a kept table, and TableCellValue gives one typed value by key.
 * Both follow the order of keys and headings. passesKind compares the table's type text with
 * kindValue of each enabled kind, so it must get the same mode flag that produced the displayed
 * type texts. keys and headings are function-local statics built on their first call.
 */
#include "TableListing.h"

#include "PKDef.h"
#include "TableDef.h"
#include <ombRuntime/DbNull.h>

#include <QDateTime>

const QStringList &TableListing::keys()
{
    // The position of a key is its column number. TableCellValue switches on it, and
    // isNumberColumn and isDateColumn test it. Keep it in step with headings and with the cell
    // order in rowTexts.
    static const QStringList k { QStringLiteral("TableName"), QStringLiteral("TableType"), QStringLiteral("Cols"),
        QStringLiteral("RowLen"), QStringLiteral("Description"), QStringLiteral("SystemName"),
        QStringLiteral("Library"), QStringLiteral("Keys"), QStringLiteral("Owner"), QStringLiteral("Relational"),
        QStringLiteral("LastChange") };
    return k;
}

const QStringList &TableListing::headings()
{
    static const QStringList h { QStringLiteral(" Table Name "), QStringLiteral(" Table Type "),
        QStringLiteral(" # Cols "), QStringLiteral(" Row Len "), QStringLiteral(" Description "),
        QStringLiteral(" System Name "), QStringLiteral(" Library "), QStringLiteral(" # Keys "),
        QStringLiteral(" Owner "), QStringLiteral(" Relational "), QStringLiteral(" Last Change ") };
    return h;
}

bool TableListing::isNumberColumn(int col)
{
    // Columns 2, 3 and 7 are "Cols", "RowLen" and "Keys" in keys().
    return col == 2 || col == 3 || col == 7;
}

bool TableListing::isDateColumn(int col)
{
    // Column 10 is "LastChange".
    return col == 10;
}

QString TableListing::kindValue(const QString &key, bool as400Mode)
{
    // Maps a toolbar key to the type text a table of that kind carries in the mode. For example,
    // "PF" gives "DDS PHY" in AS/400 mode and "SYSTEM TABLE" otherwise. An unknown key gives a
    // null QString.
    if (key == QLatin1String("PF"))
        return as400Mode ? QStringLiteral("DDS PHY") : QStringLiteral("SYSTEM TABLE");
    if (key == QLatin1String("TB"))
        return as400Mode ? QStringLiteral("SQL TBL") : QStringLiteral("TABLE");
    if (key == QLatin1String("VW"))
        return QStringLiteral("VIEW");
    if (key == QLatin1String("LF"))
        return as400Mode ? QStringLiteral("DDS LGL") : QStringLiteral("SYSTEM VIEW");
    if (key == QLatin1String("AL"))
        return QStringLiteral("ALIAS");
    return QString();
}

bool TableListing::passesKind(const QString &ttype, const Filter &f, bool as400Mode)
{
    // A table passes when its type equals the text of at least one enabled kind. With every kind
    // flag off, no table passes. A type matching no known kind never passes.
    const auto is = [&](const char *key) { return ttype == kindValue(QString::fromLatin1(key), as400Mode); };
    return (f.physical && is("PF")) || (f.sqlTables && is("TB")) || (f.sqlViews && is("VW")) || (f.logical && is("LF"))
        || (f.aliases && is("AL"));
}

bool TableListing::passesText(const TableDef &t, const Filter &f)
{
    // An empty text passes every table before the field is looked at, so even an unknown field
    // passes then.
    if (f.text.isEmpty())
        return true;
    // A substring match with case ignored: text "cust" matches a name "CUSTMAST".
    const auto has = [&](const QString &field) { return field.contains(f.text, Qt::CaseInsensitive); };
    switch (f.field) {
    case 0:
        return has(t.Name());
    case 1:
        return has(t.SysName());
    case 2:
        return has(t.Text());
    case AnyField:
        return has(t.Text()) || has(t.SysName()) || has(t.Name());
    default:
        return false;
    }
}

QVariant TableListing::TableCellValue(const QString &key, const TableDef &t)
{
    // The key's index in keys() picks the column. A key that is not in the list gives -1 and falls
    // to the invalid value.
    switch (keys().indexOf(key)) {
    case 0:
        return t.Name();
    case 1:
        return t.Ttype();
    case 2:
        // The count is narrowed to qint16, the same width rowTexts uses when it prints it.
        return QVariant::fromValue<qint16>(qint16(t.Ncols()));
    case 3:
        return t.Row_length();
    case 4:
        return t.Text();
    case 5:
        return t.SysName();
    case 6:
        return t.LibName();
    case 7:
        return t.pMaxKeys();
    case 8:
        return t.pOwner();
    case 9:
        return t.pRelational();
    case 10:
        return t.pLastChange();
    default:
        return QVariant();
    }
}

QString TableListing::cellText(const QVariant &v)
{
    // Both invalid and database-null values show as blank cells.
    if (!v.isValid() || omb::isDbNull(v))
        return QString();
    // Timestamps and dates get fixed formats that do not depend on the locale. Any other type uses
    // QVariant's own text conversion.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

QStringList TableListing::rowTexts(const TableDef &t, bool as400Mode)
{
    QString cols;
    QString rowLength;
    QString keys;
    // In AS/400 mode the counts come straight from the table. Otherwise each count stays a null
    // string unless the catalog model has loaded the columns or keys, and the row length is never
    // filled.
    if (as400Mode) {
        cols = QString::number(qint16(t.Ncols()));
        rowLength = QString::number(t.Row_length());
        keys = QString::number(t.pMaxKeys());
    } else {
        if (t.ColumnsLoaded())
            cols = QString::number(qint16(t.Ncols()));
        if (t.KeysLoaded()) {
            const PKDefPtr pk = t.LoadedPrimaryKey();
            // Keys that are loaded but include no primary key show as 0, not blank.
            keys = QString::number(pk ? pk->Ncols() : 0);
        }
    }
    QStringList cells;
    cells.reserve(ColumnCount);
    // The cells must follow keys(): the eleven texts line up with the column numbers used by
    // isNumberColumn and isDateColumn.
    cells << t.Name() << t.Ttype() << cols << rowLength << t.Text() << t.SysName() << t.LibName() << keys << t.pOwner()
          << t.pRelational() << cellText(t.pLastChange());
    return cells;
}

QList<TableDefPtr> TableListing::select(const TableCollection &tables, const Filter &filter, bool as400Mode)
{
    QList<TableDefPtr> out;
    for (const TableDefPtr &t : tables)
        if (passesText(*t, filter) && passesKind(t->Ttype(), filter, as400Mode))
            out << t;
    return out;
}

QString TableListing::statusText(const QString &library, int shown, int total)
{
    // The library name is trimmed: "MYLIB     " with 3 and 9 gives "Library: MYLIB 3 of 9 objects
    // displayed".
    return QStringLiteral("Library: %1 %2 of %3 objects displayed").arg(library.trimmed()).arg(shown).arg(total);
}
