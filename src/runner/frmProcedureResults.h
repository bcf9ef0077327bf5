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
// set. It stays open after the run until OK.
class frmProcedureResults : public QWidget, public IProcedureStatus
{
    Q_OBJECT
public:
    explicit frmProcedureResults(QWidget *parent = nullptr);

    void Show() override;
    void setExecuteSeconds(float seconds) override;
    void showParameters(const AdoRecordsetPtr &parms) override;
    QObject *qobject() override { return this; }

private:
    QLabel *m_lblPrep;
    QLabel *m_lblExecute;
    QLabel *m_lblFetch;
    QLabel *m_lblNREF;
    omb::FlexGrid *m_gridOutParms;
    QPushButton *m_command1;
};
