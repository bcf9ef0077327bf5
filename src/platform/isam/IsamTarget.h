#pragma once
#include "IsamColumn.h"
#include "IsamType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// An export target: a desktop database file or a folder of table files, into
// which an export creates one table and appends rows. Open one with open();
// then createTable() once, appendRow() per row, and finish() to make the rows
// lasting. A refused row (appendRow() false) leaves the target as it was
// before it, so the next row goes in cleanly; rowError() says why it was
// refused. Nothing here asks the user: every failure is a return value with
// its reason in error().
//
// A value that the column's field cannot hold (a time of 24:00:00 in a field
// of times of day, a number past a field's digits, a text of a character
// outside its code page) does not keep the row out: the row is written with
// that field empty, or with the value's text where the target's cell takes
// a text in any column (a worksheet's, a Lotus sheet's), and rowNotes() names
// each such value, why, and what was written instead. Only a column that may
// not be empty (NOT NULL) refuses its row for such a value.
class IsamTarget
{
public:
    enum class Format {
        Access, // a SQLite database file that exists; the table goes into it
        DBase, // a folder; the table is <name>.dbf (dBASE III), long texts in <name>.dbt
        Paradox, // a folder; the table is <name>.db, at the level the version name says (3.x, 4.x, 5.x)
        Excel, // a new .xlsx workbook file; the table is its worksheet
        Lotus, // a new WK1 worksheet file, or WK3 when the version name says so
        Html, // a folder; the table is <name>.htm
        Text // a folder; the table is <name>.txt (comma-separated)
    };

    struct Options
    {
        // HTML and text: start the file with a UTF-8 byte-order mark, which
        // spreadsheet programs need to read UTF-8.
        bool utf8ByteOrderMark = false;
        // Text: a text value that begins with = + - or @ gets a leading
        // apostrophe, so that a spreadsheet program that opens the file shows
        // it as text instead of running it as a formula. Off by default: the
        // file then no longer holds the values exactly.
        bool spreadsheetFormulaGuard = false;
        // The export type's name ("Lotus WK3;", "Paradox 4.x;"): Lotus writes
        // WK3 for a name holding "WK3", Paradox the table level the name gives.
        QString versionName {};
    };

    virtual ~IsamTarget();
    IsamTarget(const IsamTarget &) = delete;
    IsamTarget &operator=(const IsamTarget &) = delete;

    // The target at `path`, or null with the reason in *error. Both refuse a
    // name SafePath::nameProblem refuses first, with its reason.
    static std::unique_ptr<IsamTarget> open(Format format, const QString &path, const Options &options, QString *error);
    // Makes an empty target at `path`: an empty database file for Access, the
    // folder for the folder formats; Excel and Lotus need nothing made (but a
    // name). False with the reason in *error when it cannot.
    static bool createEmpty(Format format, const QString &path, QString *error);

    // Whether the target holds a table of that name already.
    virtual bool tableExists(const QString &name) const = 0;
    // False with the reason in error() when the table cannot be made (a bad or
    // taken name, a column type the target does not know, no room on disk).
    virtual bool createTable(const QString &name, const QList<IsamColumn> &columns) = 0;
    // One value per column, in column order.
    virtual bool appendRow(const QList<QVariant> &values) = 0;
    // Makes every appended row lasting and closes the target; false with the
    // reason in error() when the rows could not be kept.
    virtual bool finish() = 0;
    // Throws away the table being made, as if the export had not begun: a
    // file target removes its temporary file, so that no file appears at the
    // table's name and one that was there stays as it was; a database target
    // drops the table it made, its other tables untouched. For an export that
    // must not be kept (the program is ending before it finished); closes the
    // target, and rowsKept() is 0.
    virtual void discard() = 0;

    QString error() const { return m_error; }
    QString rowError() const { return m_rowError; }
    // For the row appendRow() last wrote: each value the target could not
    // hold as given ("T: 24:00:00 ...; the field is left empty"); empty where
    // every value was written as it was given.
    const QStringList &rowNotes() const { return m_rowNotes; }
    qint64 rowsAppended() const { return m_rowsAppended; }
    // The rows the target keeps once finish() has returned: every row appended
    // when it succeeded; after a failure, what the file or database holds (a
    // file target whose file could not be written whole keeps none: its file
    // is not made, or an older one stays as it was).
    qint64 rowsKept() const { return m_rowsKept; }

protected:
    IsamTarget() = default;
    // Reads the column types and checks the names (not empty, no two alike
    // regardless of case); false with the reason in error().
    bool prepareColumns(const QList<IsamColumn> &columns);
    // Checks a whole row against the columns; false with the reason in
    // rowError(), else the values in their normal forms (IsamValue) in out.
    bool coerceRow(const QList<QVariant> &values, QList<QVariant> &out);
    const QList<IsamColumn> &columns() const { return m_columns; }
    const QList<IsamType> &types() const { return m_types; }
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }
    bool refuseRow(const QString &why)
    {
        m_rowError = why;
        return false;
    }
    void noteRowAppended()
    {
        m_rowError.clear();
        ++m_rowsAppended;
    }
    // A value of column `column` its field cannot hold, why (the column's name
    // is put before it). Where the column may be empty, the note is kept for
    // rowNotes() and true returned: the caller writes the field empty, or the
    // value's text where `asText` (a cell that takes text in any column), and
    // goes on. Where it may not, the row is refused with the reason: false.
    bool valueNotHeld(int column, const QString &why, bool asText = false);
    void setRowsKept(qint64 rows) { m_rowsKept = rows; }
    // NaN or an infinity in a number column (a double, or a text such as
    // PostgreSQL writes a NUMERIC NaN): whether `column` keeps `value`. A
    // column that holds text keeps it, written as the grid shows it ("NaN",
    // "Infinity", "-Infinity"); a number field has no such value and refuses
    // the row, naming it. coerceRow() asks this of every such value, and
    // then hands it on as the double; none is kept unless the target says so.
    virtual bool keepsNonFinite(int column, double value) const;
    // Whether a cell of any column takes a text (a worksheet's, a Lotus
    // sheet's): a value its column's type cannot hold is then written as
    // its text, as the grid shows it, rather than left out (valueNotHeld).
    virtual bool cellsTakeText() const;
    // Whether every field is text (a text file's, an HTML table's): a value
    // its column's type cannot hold is its text as the grid shows it, as
    // every other value is, with no note (a text or bytes longer than their
    // field stay refused or left out, named).
    virtual bool fieldsAreText() const;
    // For a target that writes its timestamps as text: coerceRow() then keeps
    // a timestamp's or time's fraction with its type's digits (an
    // AdoTimestamp) in DateTime columns; for the others it is the QDateTime
    // or QTime their own date type can hold, its milliseconds cut
    // (IsamValue::millisecondValue).
    void keepTimestampFractions() { m_fractions = true; }
    // For a target whose number fields have decimals of their own (dBASE's):
    // coerceRow() then writes a Decimal column's values with its scale's
    // decimals and refuses one with more (IsamType::fixedScale).
    void fixDecimalPlaces() { m_fixedScale = true; }

private:
    QList<IsamColumn> m_columns;
    QList<IsamType> m_types;
    QString m_error;
    QString m_rowError;
    QStringList m_rowNotes;
    qint64 m_rowsAppended = 0;
    qint64 m_rowsKept = 0;
    bool m_fractions = false;
    bool m_fixedScale = false;
};
