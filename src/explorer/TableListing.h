#pragma once
#include "CatalogPointers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TableDef;

// The rows of the table listing grids (the explorer's and the table chooser's):
// which tables of a library pass the kind and text filters, and the eleven keyed
// values of a row. Other code reads a row through the column keys, never by
// position.
class TableListing
{
public:
    struct Filter
    {
        // Used as typed: a filter of blanks is a real filter.
        QString text;
        // 0 name, 1 system name, 2 description; AnyField matches any of the three
        // (the chooser); any other field passes no table.
        int field = 0;
        bool physical = true;
        bool logical = false;
        bool sqlTables = true;
        bool sqlViews = true;
        bool aliases = false;
    };
    static constexpr int AnyField = -1;
    static constexpr int ColumnCount = 11;

    // "TableName", "TableType", ..., "LastChange", in display order.
    static const QStringList &keys();
    // " Table Name ", ... with their blanks.
    static const QStringList &headings();
    // Whole numbers for "Cols", "RowLen" and "Keys", a date for "LastChange", text otherwise.
    static bool isNumberColumn(int col);
    static bool isDateColumn(int col);

    // The kind value of a toolbar key ("PF", "TB", "VW", "LF", "AL") in the mode.
    static QString kindValue(const QString &key, bool as400Mode);
    static bool passesKind(const QString &ttype, const Filter &filter, bool as400Mode);
    static bool passesText(const TableDef &table, const Filter &filter);

    // The value of the column with that key; an invalid value for another key.
    static QVariant TableCellValue(const QString &key, const TableDef &table);
    // A value as its cell shows it.
    static QString cellText(const QVariant &value);
    // The eleven cell texts of the table's row. A generic source's table list
    // says nothing of column count, record length or key fields: those cells
    // show what the catalog model has loaded of the table, and stay empty
    // (never 0) otherwise. The record length is never known there.
    static QStringList rowTexts(const TableDef &table, bool as400Mode = true);
    // The tables that pass both filters, in collection order.
    static QList<TableDefPtr> select(const TableCollection &tables, const Filter &filter, bool as400Mode);

    // "Library: MYLIB 12 of 40 objects displayed".
    static QString statusText(const QString &library, int shown, int total);
};
