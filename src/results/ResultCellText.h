#pragma once
#include <QString>
#include <QVariant>

class ResultRow;

// The text a result grid shows for one value of a result row.
class ResultCellText
{
public:
    // A database NULL.
    static QString nullText() { return QStringLiteral("#NULL#"); }
    // A value the provider could not deliver, or whose read failed otherwise:
    // the cell must show that something is there, never stay empty.
    static QString errorText() { return QStringLiteral("++++++++"); }

    // Dates and times follow the locale as it was at the last refresh: a reader
    // refreshes once before its rows (the one-value conversions, text() and
    // read(), refresh themselves).
    static void refreshLocale();
    // The value's plain text as VB's conversion to text gives it.
    static QString text(const QVariant &value);
    // Reads field `index` of the row; never raises. `failed` (optional) tells
    // whether the read failed.
    static QString read(const ResultRow &row, int index, bool *failed = nullptr);
    // The same into out, reusing its buffer where it can: for readers that
    // keep one string per column from row to row.
    static void textInto(const QVariant &value, QString &out);
    static void readInto(const ResultRow &row, int index, QString &out, bool *failed = nullptr);
    // A record number's text ("1234"), the same way.
    static void numberInto(qint64 number, QString &out);
};
