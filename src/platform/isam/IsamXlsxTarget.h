#pragma once
#include "IsamFileTarget.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <memory>

class SafeFileWriter;

typedef struct lxw_workbook lxw_workbook;
typedef struct lxw_worksheet lxw_worksheet;
typedef struct lxw_format lxw_format;

// The Excel target (all four Excel entries): a new .xlsx workbook through
// libxlsxwriter whose one worksheet, named after the table, has the column
// names in its first row and a row per exported row below. Numbers, dates and
// Yes/No values are typed cells; a decimal of more than 15 digits, a whole
// number past 2^53 and a double whose sixteen digits (all the library writes)
// would read back as another number are kept as their exact text, so that no
// digit is lost, and said so for the row (IsamTarget::rowNotes()), as is a
// date before 1900-01-01, the first day a worksheet's date holds. The host's
// 24:00:00 is a time cell of one whole day. A worksheet holds 1,048,575 rows below the
// names and 32,767 characters a cell: more is refused row by row. The workbook
// is written beside its name (the library's own scratch files in the same
// folder) and appears only when it was written whole.
class IsamXlsxTarget : public IsamFileTarget
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxCellText = 32767;
    static constexpr int MaxSheetName = 31;

    explicit IsamXlsxTarget(const QString &file);
    ~IsamXlsxTarget() override;

    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;
    bool finish() override;
    void discard() override;
    // A cell holds a text as well as a number: NaN and the infinities are
    // texts as the grid shows them.
    bool keepsNonFinite(int, double) const override { return true; }
    bool cellsTakeText() const override { return true; }

private:
    // One cell of a row, made before any of the row is written.
    struct Cell
    {
        // Serial: a number shown in `format` (the end of the day, 24:00:00, is 1).
        enum class Kind { None, Number, Boolean, DateTime, Serial, Text };
        Kind kind = Kind::None;
        double number = 0;
        QVariant moment; // DateTime: the QDate, QTime or QDateTime, or an AdoTimestamp no QDateTime holds
        lxw_format *format = nullptr;
        QByteArray text; // UTF-8
    };

    bool makeCell(int column, const QVariant &value, Cell &cell, QString *why);
    // A cell of a number or date column made a text: noted (rowNotes()).
    void noteText(int column, const QVariant &value, const QString &written);
    bool writeFailed(const QString &why);

    std::unique_ptr<SafeFileWriter> m_writer;
    QByteArray m_scratchFolder;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_dateFormat = nullptr;
    lxw_format *m_dateTimeFormat = nullptr;
    lxw_format *m_timeFormat = nullptr;
    lxw_format *m_dateTimeMsFormat = nullptr;
    lxw_format *m_timeMsFormat = nullptr;
    int m_nextRow = 1;
    QList<QVariant> m_row;
    QList<Cell> m_cells;
    // Per column: its times show milliseconds, as its type has digits of a
    // second or a value before had them. One format for a column, so that
    // midnight shows ".000" among millisecond values.
    QList<bool> m_millisecondColumn;
};
