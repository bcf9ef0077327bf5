#include "RoutineDeclarationWizard.h"

#include "FlexGrid.h"
#include "RoutineHandOver.h"
#include "RoutineMdi.h"
#include "RoutineParmGrid.h"
#include "RoutineWizardLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

RoutineDeclarationWizard::RoutineDeclarationWizard(const Kind &kind, QWidget *parent)
    : QWidget(parent)
    , m_cboxSQLProcedure(new QCheckBox(kind.sqlCaption, this))
    , m_cbLibrary(new QComboBox(this))
    , m_txtProcedureName(new QLineEdit(this))
    , m_txtSpecificName(new QLineEdit(this))
    , m_cbLanguage(new QComboBox(this))
    , m_cbSQLUse(new QComboBox(this))
    , m_txtExternalName(new QLineEdit(this))
    , m_cbParmStyle(new QComboBox(this))
    , m_cboxDBInfo(new QCheckBox(tr("DBInfo?"), this))
    , m_cboxCalledOnNull(new QCheckBox(tr("Called on Null Input?"), this))
    , m_cboxDeterministic(new QCheckBox(tr("Deterministic?"), this))
    , m_cmdAdd(new QPushButton(tr("Add"), this))
    , m_cmdDelete(new QPushButton(tr("Delete"), this))
    , m_gParms(new omb::FlexGrid(this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
    , m_parms(nullptr)
    , m_header(new QFrame(this))
    , m_headerGrid(new QGridLayout(m_header))
{
    setObjectName(QString::fromLatin1(kind.objectName));
    setWindowTitle(kind.title);
    const struct
    {
        QWidget *w;
        const char *name;
    } names[] = { { m_cboxSQLProcedure, "cboxSQLProcedure" }, { m_cbLibrary, "cbLibrary" },
        { m_txtProcedureName, "txtProcedureName" }, { m_txtSpecificName, "txtSpecificName" },
        { m_cbLanguage, "cbLanguage" }, { m_cbSQLUse, "cbSQLUse" }, { m_txtExternalName, "txtExternalName" },
        { m_cbParmStyle, "cbParmStyle" }, { m_cboxDBInfo, "cboxDBInfo" }, { m_cboxCalledOnNull, "cboxCalledOnNull" },
        { m_cboxDeterministic, "cboxDeterministic" }, { m_cmdAdd, "cmdAdd" }, { m_cmdDelete, "cmdDelete" },
        { m_gParms, "gParms" }, { m_cmdCancel, "cmdCancel" }, { m_cmdOK, "cmdOK" }, { m_header, "elProcHeader" } };
    for (const auto &n : names)
        n.w->setObjectName(QString::fromLatin1(n.name));
    m_cboxDeterministic->setToolTip(tr("Check if procedure returns same results if arguments are identical"));
    m_cbLibrary->setEditable(true);
    static_cast<QFrame *>(m_header)->setFrameShape(QFrame::StyledPanel);
    m_headerGrid->addWidget(m_cboxSQLProcedure, 0, 0, Qt::AlignBottom);
    m_parms = new RoutineParmGrid(m_gParms, kind.style, this);
}

void RoutineDeclarationWizard::finishLayout(int width, int height)
{
    RoutineWizardLayout::arrange(this, m_header, RoutineWizardLayout::parameterHint(), { m_cmdAdd, m_cmdDelete },
        m_gParms, m_cmdCancel, m_cmdOK);
    resize(width, height);

    connect(m_cboxSQLProcedure, &QCheckBox::toggled, this, [this] { applySqlRule(); });
    connect(m_cmdAdd, &QPushButton::clicked, m_parms, &RoutineParmGrid::addRow);
    connect(m_cmdDelete, &QPushButton::clicked, m_parms, &RoutineParmGrid::deleteRow);
    connect(m_cmdOK, &QPushButton::clicked, this, &RoutineDeclarationWizard::ok);
    connect(m_cmdCancel, &QPushButton::clicked, this, &RoutineDeclarationWizard::cancel);

    m_cbLibrary->addItems(RoutineWizardLayout::libraryNames());
    m_cbLibrary->setCurrentIndex(-1);
    RoutineWizardLayout::fillRoutineLists(m_cbLanguage, m_cbSQLUse, m_cbParmStyle);
    m_cboxSQLProcedure->setChecked(true);
    applySqlRule();
}

void RoutineDeclarationWizard::ok()
{
    // A parameter cell still being edited belongs to the heading.
    if (m_gParms->isEditing())
        m_gParms->finishEditing(true);
    RoutineHandOver::deliver(headingText());
    RoutineMdi::close(this);
}

void RoutineDeclarationWizard::cancel()
{
    RoutineMdi::close(this);
}
