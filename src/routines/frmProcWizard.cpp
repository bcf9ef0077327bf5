#include "frmProcWizard.h"

#include "FlexGrid.h"
#include "RoutineHandOver.h"
#include "RoutineMdi.h"
#include "RoutineParmGrid.h"
#include "RoutineWizardLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPointer<frmProcWizard> s_instance;

} // namespace

frmProcWizard::frmProcWizard(QWidget *parent)
    : QWidget(parent)
    , m_cboxSQLProcedure(new QCheckBox(tr("SQL Procedure?"), this))
    , m_cbLibrary(new QComboBox(this))
    , m_txtProcedureName(new QLineEdit(this))
    , m_txtExternalName(new QLineEdit(this))
    , m_cbLanguage(new QComboBox(this))
    , m_cbSQLUse(new QComboBox(this))
    , m_txtSpecificName(new QLineEdit(this))
    , m_cbParmStyle(new QComboBox(this))
    , m_cbResultSets(new QComboBox(this))
    , m_txtNRS(new QLineEdit(QStringLiteral("0"), this))
    , m_cboxDeterministic(new QCheckBox(tr("Deterministic?"), this))
    , m_cboxDBInfo(new QCheckBox(tr("DBInfo?"), this))
    , m_cboxCalledOnNull(new QCheckBox(tr("Called on Null Input?"), this))
    , m_cmdAdd(new QPushButton(tr("Add"), this))
    , m_cmdDelete(new QPushButton(tr("Delete"), this))
    , m_gParms(new omb::FlexGrid(this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
{
    setObjectName(QStringLiteral("frmProcWizard"));
    setWindowTitle(tr("Procedure Declaration Wizard"));
    m_cboxSQLProcedure->setObjectName(QStringLiteral("cboxSQLProcedure"));
    m_cbLibrary->setObjectName(QStringLiteral("cbLibrary"));
    m_txtProcedureName->setObjectName(QStringLiteral("txtProcedureName"));
    m_txtExternalName->setObjectName(QStringLiteral("txtExternalName"));
    m_cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    m_cbSQLUse->setObjectName(QStringLiteral("cbSQLUse"));
    m_txtSpecificName->setObjectName(QStringLiteral("txtSpecificName"));
    m_cbParmStyle->setObjectName(QStringLiteral("cbParmStyle"));
    m_cbResultSets->setObjectName(QStringLiteral("cbResultSets"));
    m_txtNRS->setObjectName(QStringLiteral("txtNRS"));
    m_cboxDeterministic->setObjectName(QStringLiteral("cboxDeterministic"));
    m_cboxDBInfo->setObjectName(QStringLiteral("cboxDBInfo"));
    m_cboxCalledOnNull->setObjectName(QStringLiteral("cboxCalledOnNull"));
    m_cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    m_cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    m_gParms->setObjectName(QStringLiteral("gParms"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_txtNRS->setToolTip(tr("Increment if the procedure returns a fixed number of sets"));
    m_cboxDeterministic->setToolTip(tr("Check if procedure returns same results if arguments are identical"));
    m_cbLibrary->setEditable(true);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("elProcHeader"));
    header->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(header);
    grid->addWidget(m_cboxSQLProcedure, 0, 0, Qt::AlignBottom);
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
    grid->addLayout(checks, 2, 2, 1, 2, Qt::AlignBottom);

    RoutineWizardLayout::arrange(
        this, header, RoutineWizardLayout::parameterHint(), { m_cmdAdd, m_cmdDelete }, m_gParms, m_cmdCancel, m_cmdOK);
    resize(760, 460);

    m_parms = new RoutineParmGrid(m_gParms, RoutineTypeText::Style::Procedure, this);
    connect(m_cboxSQLProcedure, &QCheckBox::toggled, this, &frmProcWizard::applySqlProcedureRule);
    connect(m_cbResultSets, &QComboBox::activated, this, &frmProcWizard::applyResultSetRule);
    connect(m_cmdAdd, &QPushButton::clicked, m_parms, &RoutineParmGrid::addRow);
    connect(m_cmdDelete, &QPushButton::clicked, m_parms, &RoutineParmGrid::deleteRow);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmProcWizard::ok);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmProcWizard::cancel);

    m_cbLibrary->addItems(RoutineWizardLayout::libraryNames());
    m_cbLibrary->setCurrentIndex(-1);
    RoutineWizardLayout::fillRoutineLists(m_cbLanguage, m_cbSQLUse, m_cbParmStyle);
    m_cbResultSets->addItems({ "NONE", "RESULT SET", "DYNAMIC RESULT SETS" });
    applyResultSetRule();
    m_cboxSQLProcedure->setChecked(true);
    applySqlProcedureRule();
}

frmProcWizard *frmProcWizard::current()
{
    return s_instance;
}

frmProcWizard *frmProcWizard::showWizard()
{
    return RoutineMdi::showOne(s_instance);
}

void frmProcWizard::applySqlProcedureRule()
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
    const QString choice = m_cbResultSets->currentText();
    if (choice == QLatin1String("NONE")) {
        m_txtNRS->setEnabled(false);
        return;
    }
    // A fixed count needs a number; dynamic result sets take their maximum here.
    if (m_txtNRS->text().trimmed().isEmpty() || m_txtNRS->text().trimmed() == QLatin1String("0")
        || choice == QLatin1String("RESULT SET"))
        m_txtNRS->setText(QStringLiteral("1"));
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
    d.setCount = m_txtNRS->text();
    d.deterministic = m_cboxDeterministic->isChecked();
    d.dbInfo = m_cboxDBInfo->isChecked();
    d.calledOnNullInput = m_cboxCalledOnNull->isChecked();
    d.parameters = m_parms->parameters();
    return d;
}

void frmProcWizard::ok()
{
    if (m_gParms->isEditing())
        m_gParms->finishEditing(true);
    const QString text = declaration().text(RoutineWizardLayout::catalogSeparator());
    RoutineHandOver::deliver(text);
    RoutineMdi::close(this);
}

void frmProcWizard::cancel()
{
    RoutineMdi::close(this);
}
