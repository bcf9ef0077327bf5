/*
 * Lists the wizard model's source objects in a grid and lets the user add tables or views, add
 * typed-in queries, remove one, or go on. Each add opens a modal dialog tied to the model, and
 * each add or remove ends by rebuilding the grid from the model in fillList, so the grid never
 * holds rows of its own. Text dropped on the grid is parsed by dropText into a prefilled table or
 * query dialog. Setup must run before use: it binds the model, clears the leaving mark and fills
 * the grid.
 */
#include "frmQWPickSourceObjects.h"

#include "FlexGrid.h"
#include "QWGrids.h"
#include "ShellUtilities.h"
#include "frmQWAddQuery.h"
#include "frmQWAddTable.h"

#include <ombQueryWizard/ombQueryWizard.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

#include "CodeEditor.h"
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmQWPickSourceObjects::frmQWPickSourceObjects(QWidget *parent)
    : QWPage(parent)
{
    setObjectName(QStringLiteral("frmQWPickSourceObjects"));
    setWindowTitle(tr("Ombrix Query Wizard: Select Tables/Queries"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Selected Tables/Queries"), this));
    // Column 2 holds the alias, which removeSelected uses to find the object in the model.
    m_list = QWGrids::makeList(this, "fgOList",
        { { "", 255 }, { "Object\r\nType", 960 }, { "Alias", 960 }, { "Qualifier", 960 }, { "Source", 960 } });
    m_list->setOleDropEnabled(true);
    layout->addWidget(m_list, 1);
    // The add dialog a drop opens waits until the drag has ended in the source.
    connect(
        m_list, &omb::FlexGrid::textDropped, this, [this](const QString &text, int, int) { dropText(text); },
        Qt::QueuedConnection);

    auto *buttons = new QHBoxLayout;
    connect(
        addButton(buttons, "cmdAddTable", tr("Add &Table/View")), &QPushButton::clicked, this, [this] { addTable(); });
    connect(addButton(buttons, "Command1", tr("Add &Query")), &QPushButton::clicked, this, [this] { addQuery(); });
    connect(addButton(buttons, "Command2", tr("&Remove Selected")), &QPushButton::clicked, this,
        &frmQWPickSourceObjects::removeSelected);
    auto *change = addButton(buttons, "cmdChangeSelected", tr("&Change Selected"));
    change->setEnabled(false);
    change->setVisible(false);
    buttons->addStretch(1);
    m_next = addButton(buttons, "cmdNext", tr("&Next"));
    m_next->setDefault(true);
    m_next->setEnabled(false);
    // The page is marked as leaving before the controller is signalled to move on.
    connect(m_next, &QPushButton::clicked, this, [this] {
        setLeaving(true);
        emit NextBotton();
    });
    layout->addLayout(buttons);
    resize(577, 358);
}

void frmQWPickSourceObjects::Setup(ombQueryWizard *model)
{
    m_model = model;
    setLeaving(false);
    fillList();
}

void frmQWPickSourceObjects::fillList()
{
    // Keeps only the header row; with no model the grid stays empty and Next stays off.
    m_list->setRows(1);
    if (m_model) {
        for (const auto &o : *m_model->Objects()) {
            // Join aggregates live among the model's objects but are not sources the user picked.
            if (o->QueryObjectType() == ombJoinAggregate)
                continue;
            m_list->addRow(
                { QStringLiteral(" "), o->QueryObjectTypeText(), o->ObjectName(), o->Qualifier(), o->ObjectSource() });
        }
    }
    m_list->autoSize(0, 4);
    // Next needs at least one listed object beyond the header row.
    m_next->setEnabled(m_list->rows() > 1);
}

void frmQWPickSourceObjects::addTable(const QString &library, const QString &table)
{
    // Modal on the top window; the grid is refilled whether the dialog was accepted or cancelled.
    frmQWAddTable dialog(window());
    dialog.Setup(m_model);
    // A button click passes null strings and leaves the dialog's defaults; a drop passes non-null
    // strings, even empty ones, so its fields are set. For "ORDERS\tSALES", table and alias become
    // "ORDERS" and library "SALES".
    if (!library.isNull() || !table.isNull()) {
        dialog.library()->setCurrentText(library);
        dialog.tableName()->setText(table);
        dialog.alias()->setText(table);
    }
    dialog.exec();
    fillList();
}

void frmQWPickSourceObjects::addQuery(const QString &alias, const QString &text)
{
    frmQWAddQuery dialog(window());
    dialog.Setup(m_model);
    // Always set, so a click leaves the alias empty while a drop gives "Query".
    dialog.alias()->setText(alias);
    if (!text.isEmpty())
        dialog.queryText()->setText(text);
    dialog.exec();
    fillList();
}

void frmQWPickSourceObjects::removeSelected()
{
    const int row = m_list->row();
    // Row 0 is the header, so only rows 1 and up name an object.
    if (m_model && row >= 1 && row < m_list->rows())
        m_model->RemoveTable(m_list->textMatrix(row, 2));
    fillList();
}

void frmQWPickSourceObjects::dropText(const QString &text)
{
    // "~SELECT 1" opens the query dialog with alias "Query" and text "SELECT 1".
    if (text.startsWith(QLatin1Char('~'))) {
        addQuery(QStringLiteral("Query"), text.mid(1));
        return;
    }
    const int tab = text.indexOf(QLatin1Char('\t'));
    // Without a TAB the whole trimmed text goes to the library box and the table and alias are set
    // empty.
    if (tab < 0)
        addTable(text.trimmed(), QString());
    else
        addTable(text.mid(tab + 1).trimmed(), text.left(tab).trimmed());
}
