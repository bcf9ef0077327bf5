#pragma once

#include "ProcedureDeclaration.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class RoutineParmGrid;
namespace omb {
class FlexGrid;
}

// "Procedure Declaration Wizard": header fields and a parameter grid that write
// the heading of a CREATE PROCEDURE statement into the routine editor.
class frmProcWizard : public QWidget
{
    Q_OBJECT
public:
    explicit frmProcWizard(QWidget *parent = nullptr);

    // The one instance: created and shown, or brought forward.
    static frmProcWizard *showWizard();
    static frmProcWizard *current();

    ProcedureDeclaration declaration() const;
    RoutineParmGrid *parmGrid() const { return m_parms; }

    void ok();
    void cancel();

private:
    void applySqlProcedureRule();
    void applyResultSetRule();

    QCheckBox *m_cboxSQLProcedure;
    QComboBox *m_cbLibrary;
    QLineEdit *m_txtProcedureName;
    QLineEdit *m_txtExternalName;
    QComboBox *m_cbLanguage;
    QComboBox *m_cbSQLUse;
    QLineEdit *m_txtSpecificName;
    QComboBox *m_cbParmStyle;
    QComboBox *m_cbResultSets;
    QLineEdit *m_txtNRS;
    QCheckBox *m_cboxDeterministic;
    QCheckBox *m_cboxDBInfo;
    QCheckBox *m_cboxCalledOnNull;
    QPushButton *m_cmdAdd;
    QPushButton *m_cmdDelete;
    omb::FlexGrid *m_gParms;
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdOK;
    RoutineParmGrid *m_parms;
};
