#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The statement texts of the INSERT/UPDATE/DELETE statement wizard: one "?"
// marker per chosen column, lines broken with CR LF and TAB, the table named as
// library, separator, table. Names read from the catalog go into the text
// through the quoting helpers (an ordinary name stays as it is), and the
// where text is appended as the user typed it.
class InsUpdDelWizText
{
public:
    enum Kind { Insert = 0, Update = 1, Delete = 2 };

    // One column of the chosen table as the catalog describes it, in the order
    // of the host column catalogue's fields.
    struct ColumnInfo
    {
        QVariant columnName;
        QVariant isNullable;
        QVariant dataType;
        QVariant length;
        QVariant numericScale;
        QVariant numericPrecision;
        QVariant characterMaximumLength;
        QVariant characterOctetLength;
    };

    // A column or table name for the statement: in AS/400 mode an ordinary
    // upper-case DB2 name as it is, elsewhere an ordinary identifier that no
    // SQL dialect reserves as it is; any other name (ORDER, SELECT, a name with
    // a blank) delimited with its quotes doubled.
    static QString name(const QString &name, bool as400Mode);
    // The table reference: library, separator, table. A table of a catalog
    // without schemas (library "<Default>") is named by the schema it was found
    // in, or alone when it has none. An empty library names the table alone.
    static QString tableReference(const QString &library, const QString &table, const QString &separator,
        bool as400Mode, bool schemaLess = false, const QString &sourceSchema = QString());

    // columns are the chosen names as the catalog gives them (quoted here).
    static QString insertStatement(const QString &table, const QStringList &columns, bool as400Mode);
    static QString updateStatement(
        const QString &table, const QStringList &columns, const QString &where, bool as400Mode);
    static QString deleteStatement(const QString &table, const QString &where);
    // True when the where text holds something besides blanks and line breaks.
    static bool hasWhere(const QString &where);

    // The ADO parameter-append line of each chosen column, by its catalog
    // description: lines[i] is replaced for every column the catalog lists and
    // left as it was for one it does not list. lines grows to the column count.
    static void makeParms(
        const QStringList &columns, const QList<ColumnInfo> &info, const QString &commandName, QStringList &lines);
    // What follows the quoted column name in such a line, from the type name the
    // catalog gives (a DB2 type in AS/400 mode, an ADO constant's name otherwise).
    static QString parameterSuffix(const ColumnInfo &column);
};
