#pragma once
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class DataWindow;
class QObject;
class ombGridField;

// The result window's report commands: formats, totals, groups, merging and
// the record-number column for the columns selected in the grid; record order
// again; the heading-click mode; the grid designer; printing through the print
// configuration and the preview; saving the report into a grid report file.
// Every command that changes the report lays it onto the grid again.
class DataWindowReportCommands
{
public:
    explicit DataWindowReportCommands(DataWindow &window);
    ~DataWindowReportCommands();

    // Numeric columns take the format; others are left alone.
    void FormatSelectedColumns(const QString &format);
    // One aggregate of the kind, with a grand total, per column that has none yet.
    void TotalSelectedColumns(int kind);
    // A group level per column, innermost last; a column already grouped ends the command.
    void GroupSelectedColumns();
    void MergeSelectedColumns();
    void ToggleRecordNumbers();
    // The rows in record-number order; the current column stays.
    void SortDWRec();
    // The "SortAsc" menu by position (1 select, 2 sort, 3 move); others change nothing.
    void setHeadingClickMode(int position);
    void ViewReport();
    // Asks first when rows remain to be read: a print holds only the grid's rows.
    void Print();
    void SaveAsGridReport();

    // The designer opened last from this window, until it goes.
    QObject *gridDesigner() const { return m_designer; }
    void designerGone() { m_designer = nullptr; }
    // Enables the designer and save keys exactly while their windows are registered.
    void refreshAvailability();

private:
    // Whether to print, after asking whether to read the rows not read yet
    // (and reading them when the user says so).
    bool readAllBeforePrinting();
    // The report fields of the selected grid columns, first to last.
    QList<std::shared_ptr<ombGridField>> selectedFields() const;

    DataWindow &m_window;
    QPointer<QObject> m_designer;
};
