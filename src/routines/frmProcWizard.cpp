/*
 * Sets up the procedure declaration wizard on RoutineDeclarationWizard. The constructor adds a
 * result-set choice and a set count to the inherited fields. applySqlRule disables the
 * external-program fields while the SQL box is ticked, and applyResultSetRule keeps the count
 * field in step with the result-set choice. declaration() gathers all fields and the parameter
 * grid into a ProcedureDeclaration, whose text is the heading returned by headingText.
 */
#include "frmProcWizard.h"

#include "RoutineMdi.h"
#include "RoutineParmGrid.h"
#include "RoutineWizardLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

namespace {

// Null until a wizard is tracked, and null again once that wizard is destroyed.
QPointer<frmProcWizard> s_instance;

} // namespace

frmProcWizard::frmProcWizard(QWidget *parent)
    : RoutineDeclarationWizard({ "frmProcWizard", tr("Procedure Declaration Wizard"), tr("SQL Procedure?"),
                                   RoutineTypeText::Style::Procedure },
        parent)
    , m_cbResultSets(new QComboBox(this))
    , m_txtNRS(new QLineEdit(QStringLiteral("0"), this))
{
    m_cbResultSets->setObjectName(QStringLiteral("cbResultSets"));
    m_txtNRS->setObjectName(QStringLiteral("txtNRS"));
    m_txtNRS->setToolTip(tr("Increment if the procedure returns a fixed number of sets"));

    QGridLayout *grid = headerGrid();
    RoutineWizardLayout::addField(grid, 0, 1, tr("&Library"), m_cbLibrary);
    RoutineWizardLayout::addField(grid, 0, 2, tr("Procedure Name"), m_txtProcedureName);
    RoutineWizardLayout::addField(grid, 0, 3, tr("External Name"), m_txtExternalName);
    RoutineWizardLayout::addField(grid, 1, 0, tr("Language"), m_cbLanguage);
    RoutineWizardLayout::addField(grid, 1, 1, tr("SQL Use"), m_cbSQLUse);
    RoutineWizardLayout::addField(grid, 1, 2, tr("Specific Name"), m_txtSpecificName);
    RoutineWizardLayout::addField(grid, 1, 3, tr("Parameter Style"), m_cbParmStyle);
    RoutineWizardLayout::addField(grid, 2, 0, tr("Result Sets"), m_cbResultSets);
    RoutineWizardLayout::addField(grid, 2, 1, tr("# Sets"), m_txtNRS);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_cboxDeterministic);
    checks->addWidget(m_cboxDBInfo);
    checks->addWidget(m_cboxCalledOnNull);
    // The three check boxes share one cell that spans columns 2 and 3 of row 2, aligned to its
    // bottom.
    grid->addLayout(checks, 2, 2, 1, 2, Qt::AlignBottom);

    // activated fires only on a user's choice, not on programmatic changes, so the call below is
    // needed to apply the rule at start.
    connect(m_cbResultSets, &QComboBox::activated, this, &frmProcWizard::applyResultSetRule);
    m_cbResultSets->addItems({ "NONE", "RESULT SET", "DYNAMIC RESULT SETS" });
    // After addItems the combo shows NONE, so this first run disables the count field.
    applyResultSetRule();
    finishLayout(760, 460);
}

frmProcWizard *frmProcWizard::current()
{
    return s_instance;
}

frmProcWizard *frmProcWizard::showWizard()
{
    return RoutineMdi::showOne(s_instance);
}

// Database info, external name, parameter style and language are disabled while the SQL box is
// ticked; called on null input stays enabled either way.
void frmProcWizard::applySqlRule()
{
    const bool sql = m_cboxSQLProcedure->isChecked();
    m_cboxDBInfo->setEnabled(!sql);
    m_txtExternalName->setEnabled(!sql);
    m_cbParmStyle->setEnabled(!sql);
    m_cbLanguage->setEnabled(!sql);
    m_cboxCalledOnNull->setEnabled(true);
}

void frmProcWizard::applyResultSetRule()
{
    // Example: DYNAMIC RESULT SETS with a count of 5 keeps 5, while an empty count or 0 becomes 1.
    // RESULT SET always resets the count to 1.
    const QString choice = m_cbResultSets->currentText();
    if (choice == QLatin1String("NONE")) {
        m_txtNRS->setEnabled(false);
        return;
    }
    // A fixed count needs a number; dynamic result sets take their maximum here.
    if (m_txtNRS->text().trimmed().isEmpty() || m_txtNRS->text().trimmed() == QLatin1String("0")
        || choice == QLatin1String("RESULT SET"))
        m_txtNRS->setText(QStringLiteral("1"));
    // Every choice other than NONE leaves the count editable.
    m_txtNRS->setEnabled(true);
}

ProcedureDeclaration frmProcWizard::declaration() const
{
    ProcedureDeclaration d;
    d.sqlProcedure = m_cboxSQLProcedure->isChecked();
    d.library = m_cbLibrary->currentText();
    d.name = m_txtProcedureName->text();
    d.externalName = m_txtExternalName->text();
    d.language = m_cbLanguage->currentText();
    d.sqlUse = m_cbSQLUse->currentText();
    d.specificName = m_txtSpecificName->text();
    d.parameterStyle = m_cbParmStyle->currentText();
    d.resultSets = m_cbResultSets->currentText();
    // The count goes in as typed, even while the field is disabled under NONE.
    d.setCount = m_txtNRS->text();
    d.deterministic = m_cboxDeterministic->isChecked();
    d.dbInfo = m_cboxDBInfo->isChecked();
    d.calledOnNullInput = m_cboxCalledOnNull->isChecked();
    d.parameters = m_parms->parameters();
    return d;
}

QString frmProcWizard::headingText() const
{
    return declaration().text(RoutineWizardLayout::catalogSeparator());
}
