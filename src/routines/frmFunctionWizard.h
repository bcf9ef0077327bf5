#pragma once

#include "FunctionDeclaration.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class RoutineParmGrid;
namespace omb {
class FlexGrid;
}

// "Function Declaration Wizard": header fields, a return type and a parameter
// grid that write the heading of a CREATE FUNCTION statement into the routine editor.
class frmFunctionWizard : public QWidget
{
    Q_OBJECT
public:
    explicit frmFunctionWizard(QWidget *parent = nullptr);

    static frmFunctionWizard *showWizard();
    static frmFunctionWizard *current();

    FunctionDeclaration declaration() const;
    RoutineParmGrid *parmGrid() const { return m_parms; }

    void ok();
    void cancel();

private:
    void applySqlFunctionRule();

    QCheckBox *m_cboxSQLProcedure;
    QComboBox *m_cbLibrary;
    QLineEdit *m_txtProcedureName;
    QLineEdit *m_txtSpecificName;
    QComboBox *m_cbLanguage;
    QComboBox *m_cbSQLUse;
    QLineEdit *m_txtExternalName;
    QComboBox *m_cbParmStyle;
    QComboBox *m_cbExternalAction;
    QCheckBox *m_cboxAllowParallel;
    QCheckBox *m_cboxDBInfo;
    QCheckBox *m_cboxCalledOnNull;
    QCheckBox *m_cboxDeterministic;
    QCheckBox *m_cboxFinalCall;
    QCheckBox *m_cboxScratchpad;
    QLineEdit *m_txtScratchSize;
    QComboBox *m_cbReturnDataType;
    QLineEdit *m_txtLength;
    QLineEdit *m_txtPrecision;
    QPushButton *m_cmdAdd;
    QPushButton *m_cmdDelete;
    omb::FlexGrid *m_gParms;
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdOK;
    RoutineParmGrid *m_parms;
};
