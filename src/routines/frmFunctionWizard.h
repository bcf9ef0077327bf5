#pragma once

#include "FunctionDeclaration.h"
#include "RoutineDeclarationWizard.h"

// "Function Declaration Wizard": header fields, a return type and a parameter
// grid that write the heading of a CREATE FUNCTION statement into the routine editor.
class frmFunctionWizard : public RoutineDeclarationWizard
{
    Q_OBJECT
public:
    explicit frmFunctionWizard(QWidget *parent = nullptr);

    static frmFunctionWizard *showWizard();
    static frmFunctionWizard *current();

    FunctionDeclaration declaration() const;

protected:
    QString headingText() const override;
    void applySqlRule() override;

private:
    QComboBox *m_cbExternalAction;
    QCheckBox *m_cboxAllowParallel;
    QCheckBox *m_cboxFinalCall;
    QCheckBox *m_cboxScratchpad;
    QLineEdit *m_txtScratchSize;
    QComboBox *m_cbReturnDataType;
    QLineEdit *m_txtLength;
    QLineEdit *m_txtPrecision;
};
