#pragma once
#include "ITableColumns.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QRadioButton;
namespace omb {
class FlexGrid;
}

// The columns window of one catalog table: a new window per use, listing the
// table's columns in column order, narrowed by a text found in the column name,
// heading or text. Numbers show their precision under " Len " and " Prec " and
// their scale under " Scale ".
class TableColumns : public QWidget, public ITableColumns
{
    Q_OBJECT
public:
    explicit TableColumns(QWidget *parent = nullptr);

    // Lists every column, shows the window captioned "library / table".
    void InvokeColumnsDisplay(const QString &library, const QString &table) override;
    static void ReDrawColumnHeaders(omb::FlexGrid &grid);
    // Filter kinds: 0 name, 1 heading, 2 text; any other lists every column.
    // False (after saying why) when there is no such table.
    static bool RedrawColumns(
        const QString &library, const QString &table, omb::FlexGrid &grid, const QString &filterText, int filterKind);
    // The "&Filter" button.
    void Refresh();

    QString myLibrary() const { return m_myLibrary; }
    QString MyTable() const { return m_myTable; }
    omb::FlexGrid *grid() const { return m_ColumnsList; }

private:
    void Show();

    QLineEdit *m_txtColumnFilter;
    QRadioButton *m_optColumnName;
    QRadioButton *m_optDataType;
    QRadioButton *m_optColumnText;
    QPushButton *m_cmdRefreshColumns;
    omb::FlexGrid *m_ColumnsList;
    QString m_myLibrary;
    QString m_myTable;
};
