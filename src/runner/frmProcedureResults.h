#pragma once
#include "IProcedureStatus.h"

#include <QWidget>

class QLabel;
class QPushButton;
namespace omb {
class FlexGrid;
}

// The procedure run status window: the time the call took and, when the values
// came from the parameter dialog, every parameter with the value bound and the
// value the procedure returned, in the program's grid bound to the parameter
// set; under them the warnings the driver gave with the call (a driver that
// cannot return a procedure's result sets beside its OUT values says so with
// one). It stays open after the run until OK. While a call's later result
// sets wait behind rows of one not yet read, "Read On" reads those rows in
// their window, and the next set opens at their end.
//
// Laid out with layouts that grow: the timing labels in a row of their own
// widths, the grid taking every pixel the window gains, and the window sized
// after a call to show every column (the returned values last) as far as the
// workspace allows: no column wider than about two inches, and the widest
// narrowed further when the workspace cannot hold them all; a value a column
// cuts shows whole in its tooltip, in lines that fit the width of the screen.
class frmProcedureResults : public QWidget, public IProcedureStatus
{
    Q_OBJECT
public:
    explicit frmProcedureResults(QWidget *parent = nullptr);

    void Show() override;
    void setExecuteSeconds(float seconds) override;
    void showParameters(const AdoRecordsetPtr &parms) override;
    void showWarnings(const QStringList &warnings) override;
    void showResultSets(const QStringList &lines) override;
    void offerReadOn(std::function<void()> readOn) override;
    QObject *qobject() override { return this; }

    QSize sizeHint() const override;

    // The whole text of the cell at a point of the grid's viewport when its
    // column cuts it; empty otherwise. The tooltip shows it broken into lines.
    QString cellToolTip(const QPoint &viewportPos) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Grows the window to show the grid's columns, within the workspace,
    // narrowing the widest columns where the workspace is too narrow for all.
    void fitToGrid();
    int columnsWidth() const;
    void narrowColumnsTo(int available);

    QLabel *m_lblPrep;
    QLabel *m_lblExecute;
    QLabel *m_lblFetch;
    QLabel *m_lblNREF;
    omb::FlexGrid *m_gridOutParms;
    // The call's result sets with their records read, under the parameters; hidden without any.
    QLabel *m_lblResultSets;
    // The driver's warnings of the call, under the parameters; hidden without any.
    QLabel *m_lblWarnings;
    // Reads on to the next result set; shown while one waits.
    QPushButton *m_cmdReadOn;
    std::function<void()> m_readOn;
    QPushButton *m_command1;
};
