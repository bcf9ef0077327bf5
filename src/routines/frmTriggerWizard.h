#pragma once

#include "TriggerDeclaration.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace omb {
class FlexGrid;
}

// "Trigger Declaration Wizard": table, timing, event, update columns and the
// REFERENCING names that fit the combination, written as the heading of a
// CREATE TRIGGER statement into the routine editor.
class frmTriggerWizard : public QWidget
{
    Q_OBJECT
public:
    explicit frmTriggerWizard(QWidget *parent = nullptr);

    static frmTriggerWizard *showWizard();
    static frmTriggerWizard *current();

    // Enables the REFERENCING boxes, the grid and Refresh for the selection.
    void LogicMatrix();
    TriggerDeclaration declaration() const;

    void addLibrary();
    void lookupTable();
    void refreshColumns();
    void ok();
    void cancel();

private:
    bool updateColumnTicked(int row) const;
    QComboBox *m_cbLibrary;
    QPushButton *m_cmdAddLibrary;
    QLineEdit *m_txtTableName;
    QPushButton *m_cmdTableLookup;
    QComboBox *m_cbTiming;
    QComboBox *m_cbEvent;
    QComboBox *m_cbForEach;
    QComboBox *m_cbMode;
    QLineEdit *m_txtProcedureName;
    QLineEdit *m_txtRefOldRow;
    QLineEdit *m_txtRefNewRow;
    QLineEdit *m_txtRefOldTable;
    QLineEdit *m_txtRefNewTable;
    QPushButton *m_cmdRefresh;
    omb::FlexGrid *m_gParms;
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdOK;
};
