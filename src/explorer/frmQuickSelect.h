#pragma once
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
namespace omb {
class FlexGrid;
}

// "Quick Select": the columns of one catalog table with a check box each. Mode
// 0 builds a SELECT of the marked columns and runs it in a new SQL editor; modes
// 1 and 2 hand the marked names to the explorer through Done and close.
class frmQuickSelect : public QWidget
{
    Q_OBJECT
public:
    explicit frmQuickSelect(QWidget *parent = nullptr);

    // Finds the table by its SQL name, or else by its system name, and lists its
    // columns unmarked. False (after saying why) when there is no such table.
    bool Setup(const QString &table, const QString &library, int mode);
    // Adds the window to the frame (a window of its own without one) and shows it.
    void Show();

    int Mymode() const { return m_mode; }
    QString vLib() const { return m_lib; }
    // The table's SQL name.
    QString vTbl() const { return m_tbl; }
    omb::FlexGrid *grid() const { return m_gCols; }

    // The marked column names in grid order.
    QStringList markedColumns() const;
    void SelectAll(bool on);
    void Go();
    // Mode 0; the statement run, or empty when no column is marked.
    QString RunQuickSelect();
    void ReturnSelectedColumns();

signals:
    void Done(const QStringList &columns, bool ok);

private:
    void closeWindow();

    QPushButton *m_cmdSelectAll;
    QPushButton *m_cmdUnselect;
    QPushButton *m_cmdMakeSel;
    QLabel *m_Label1;
    omb::FlexGrid *m_gCols;
    int m_mode = 0;
    QString m_lib;
    QString m_tbl;
};
