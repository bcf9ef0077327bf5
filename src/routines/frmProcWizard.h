#pragma once

#include "ProcedureDeclaration.h"
#include "RoutineDeclarationWizard.h"

// "Procedure Declaration Wizard": header fields and a parameter grid that write
// the heading of a CREATE PROCEDURE statement into the routine editor.
class frmProcWizard : public RoutineDeclarationWizard
{
    Q_OBJECT
public:
    explicit frmProcWizard(QWidget *parent = nullptr);

    // The one instance: created and shown, or brought forward.
    static frmProcWizard *showWizard();
    static frmProcWizard *current();

    ProcedureDeclaration declaration() const;

protected:
    QString headingText() const override;
    void applySqlRule() override;

private:
    void applyResultSetRule();

    QComboBox *m_cbResultSets;
    QLineEdit *m_txtNRS;
};
