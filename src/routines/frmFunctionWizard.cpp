/*
 * Sets up the function declaration wizard on RoutineDeclarationWizard. The constructor makes the
 * function-only widgets and lays them out beside the inherited library, name, language and
 * check-box fields. applySqlRule turns the external-program fields on or off from the SQL check
 * box. declaration() copies every field and the parameter grid's parameters into a
 * FunctionDeclaration; its text, built with the catalog separator, is what headingText returns.
 * One wizard is tracked through a file-level QPointer.
 */
#include "frmFunctionWizard.h"

#include "RoutineMdi.h"
#include "RoutineParmGrid.h"
#include "RoutineTypeText.h"
#include "RoutineWizardLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// Shared by current() and showWizard(); a QPointer reads as null once the wizard it tracks is
// destroyed, so current() can return null.
QPointer<frmFunctionWizard> s_instance;

} // namespace

frmFunctionWizard::frmFunctionWizard(QWidget *parent)
    : RoutineDeclarationWizard({ "frmFunctionWizard", tr("Function Declaration Wizard"), tr("SQL Function?"),
                                   RoutineTypeText::Style::Function },
        parent)
    , m_cbExternalAction(new QComboBox(this))
    , m_cboxAllowParallel(new QCheckBox(tr("Allow Parallel"), this))
    , m_cboxFinalCall(new QCheckBox(tr("Final Call?"), this))
    , m_cboxScratchpad(new QCheckBox(tr("Scratchpad?"), this))
    , m_txtScratchSize(new QLineEdit(QStringLiteral("0"), this))
    , m_cbReturnDataType(new QComboBox(this))
    , m_txtLength(new QLineEdit(QStringLiteral("0"), this))
    , m_txtPrecision(new QLineEdit(QStringLiteral("0"), this))
{
    // Pairs each widget made in the initializer list with its object name, so one loop names them
    // all.
    const struct
    {
        QWidget *w;
        const char *name;
    } names[] = { { m_cbExternalAction, "cbExternalAction" }, { m_cboxAllowParallel, "cboxAllowParallel" },
        { m_cboxFinalCall, "cboxFinalCall" }, { m_cboxScratchpad, "cboxScratchpad" },
        { m_txtScratchSize, "txtScratchSize" }, { m_cbReturnDataType, "cbReturnDataType" },
        { m_txtLength, "txtLength" }, { m_txtPrecision, "txtPrecision" } };
    for (const auto &n : names)
        n.w->setObjectName(QString::fromLatin1(n.name));

    // Fields go into the header grid by row and column: rows 0 to 3 hold the routine's attributes,
    // and row 4 holds the return type with its length and precision.
    QGridLayout *grid = headerGrid();
    RoutineWizardLayout::addField(grid, 0, 1, tr("&Library"), m_cbLibrary);
    RoutineWizardLayout::addField(grid, 0, 2, tr("Function Name"), m_txtProcedureName);
    RoutineWizardLayout::addField(grid, 0, 3, tr("Specific Name"), m_txtSpecificName);
    RoutineWizardLayout::addField(grid, 1, 0, tr("Language"), m_cbLanguage);
    RoutineWizardLayout::addField(grid, 1, 1, tr("SQL Use"), m_cbSQLUse);
    RoutineWizardLayout::addField(grid, 1, 2, tr("External Name"), m_txtExternalName);
    RoutineWizardLayout::addField(grid, 2, 0, tr("Parameter Style"), m_cbParmStyle);
    RoutineWizardLayout::addField(grid, 2, 1, tr("External Action"), m_cbExternalAction);
    grid->addWidget(m_cboxAllowParallel, 2, 2, Qt::AlignBottom);
    grid->addWidget(m_cboxDBInfo, 2, 3, Qt::AlignBottom);
    grid->addWidget(m_cboxCalledOnNull, 3, 0);
    grid->addWidget(m_cboxDeterministic, 3, 1);
    grid->addWidget(m_cboxFinalCall, 3, 2);
    auto *scratch = new QHBoxLayout;
    scratch->addWidget(m_cboxScratchpad);
    scratch->addWidget(new QLabel(tr("Size"), this));
    scratch->addWidget(m_txtScratchSize);
    grid->addLayout(scratch, 3, 3);
    RoutineWizardLayout::addField(grid, 4, 0, tr("Return Data Type"), m_cbReturnDataType);
    RoutineWizardLayout::addField(grid, 4, 1, tr("Length"), m_txtLength);
    RoutineWizardLayout::addField(grid, 4, 2, tr("Precision"), m_txtPrecision);

    // Item order sets the default, since an empty combo box selects the first item added: a new
    // wizard shows NO EXTERNAL ACTION.
    m_cbExternalAction->addItems({ "NO EXTERNAL ACTION", "EXTERNAL ACTION" });
    m_cbReturnDataType->addItems(RoutineTypeText::dataTypes());
    finishLayout(780, 540);
}

frmFunctionWizard *frmFunctionWizard::current()
{
    return s_instance;
}

frmFunctionWizard *frmFunctionWizard::showWizard()
{
    return RoutineMdi::showOne(s_instance);
}

// With the SQL box ticked, the fields that describe an external program are disabled: final call,
// scratchpad and its size, database info, external name, parameter style and language. Unticking
// enables them again.
void frmFunctionWizard::applySqlRule()
{
    const bool sql = m_cboxSQLProcedure->isChecked();
    for (QWidget *w : { static_cast<QWidget *>(m_cboxFinalCall), static_cast<QWidget *>(m_cboxScratchpad),
             static_cast<QWidget *>(m_txtScratchSize), static_cast<QWidget *>(m_cboxDBInfo),
             static_cast<QWidget *>(m_txtExternalName), static_cast<QWidget *>(m_cbParmStyle),
             static_cast<QWidget *>(m_cbLanguage) })
        w->setEnabled(!sql);
    // Called on null input stays enabled for both kinds of function.
    m_cboxCalledOnNull->setEnabled(true);
}

// Reads every field as the user left it, disabled ones included, so a disabled field still carries
// its last value into the declaration.
FunctionDeclaration frmFunctionWizard::declaration() const
{
    FunctionDeclaration d;
    d.sqlFunction = m_cboxSQLProcedure->isChecked();
    d.library = m_cbLibrary->currentText();
    d.name = m_txtProcedureName->text();
    d.specificName = m_txtSpecificName->text();
    d.language = m_cbLanguage->currentText();
    d.sqlUse = m_cbSQLUse->currentText();
    d.externalName = m_txtExternalName->text();
    d.parameterStyle = m_cbParmStyle->currentText();
    d.externalAction = m_cbExternalAction->currentText();
    d.allowParallel = m_cboxAllowParallel->isChecked();
    d.dbInfo = m_cboxDBInfo->isChecked();
    d.calledOnNullInput = m_cboxCalledOnNull->isChecked();
    d.deterministic = m_cboxDeterministic->isChecked();
    d.finalCall = m_cboxFinalCall->isChecked();
    d.scratchpad = m_cboxScratchpad->isChecked();
    d.scratchSize = m_txtScratchSize->text();
    d.returnType = m_cbReturnDataType->currentText();
    d.returnLength = m_txtLength->text();
    d.returnPrecision = m_txtPrecision->text();
    d.parameters = m_parms->parameters();
    return d;
}

// The heading is rebuilt from the current fields on each call, with the catalog separator from
// RoutineWizardLayout.
QString frmFunctionWizard::headingText() const
{
    return declaration().text(RoutineWizardLayout::catalogSeparator());
}
