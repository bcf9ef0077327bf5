/*
 * Shows a wizard page that lists the model's joins and adds or removes them. Setup stores the
 * model and calls RefreshJoinScreen. RefreshJoinScreen refills both table combos from the model
 * and rebuilds the join grid from the model's joins. Adding and removing change the model first
 * and then refresh, so the grid is always redrawn from the model rather than edited in place.
 * Cross joins are added directly; every other join type opens frmQWJoinExpressions to pair
 * columns.
 */
#include "frmQWJoinStart.h"

#include "FlexGrid.h"
#include "QWGrids.h"
#include "QWMessages.h"
#include "ShellUtilities.h"
#include "frmQWJoinExpressions.h"

#include <ombQueryWizard/ombQueryWizard.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmQWJoinStart::frmQWJoinStart(QWidget *parent)
    : QWPage(parent)
{
    setObjectName(QStringLiteral("frmQWJoinStart"));
    setWindowTitle(tr("Query Wizard: Define Joins"));
    // The page is deleted when it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(tr("Source Table"), this), 0, 0);
    top->addWidget(new QLabel(tr("Target Table"), this), 0, 2);
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("Combo1"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("Combo3"));
    // The combo index is used as the join type, both compared with ombQWCrossJoin and passed to
    // the join dialog, so the text list order must follow the join type values.
    m_type->addItems(ombQueryWizard::JoinTypeText());
    m_target = new QComboBox(this);
    m_target->setObjectName(QStringLiteral("Combo2"));
    auto *add = new QPushButton(tr("Add Join"), this);
    add->setObjectName(QStringLiteral("Command1"));
    top->addWidget(m_source, 1, 0);
    top->addWidget(m_type, 1, 1);
    top->addWidget(m_target, 1, 2);
    top->addWidget(add, 1, 3);
    top->setColumnStretch(0, 1);
    top->setColumnStretch(2, 1);
    layout->addLayout(top);
    layout->addWidget(new QLabel(tr("Defined Joins"), this));
    m_joins = QWGrids::makeList(this, "fgJoins",
        { { "", 225 }, { "Source Table", 1725 }, { "Join Type", 1365 }, { "Target Table", 1950 },
            { "Join Expression", 960 } });
    m_joins->setWordWrap(true);
    layout->addWidget(m_joins, 1);

    auto *buttons = new QHBoxLayout;
    // This button is disabled and connected to nothing.
    addButton(buttons, "cmdJoinChangeSelected", tr("&Change Selected"))->setEnabled(false);
    connect(addButton(buttons, "cmdJoinRemoveSelected", tr("&Remove Selected")), &QPushButton::clicked, this,
        &frmQWJoinStart::removeSelected);
    buttons->addStretch(1);
    connect(addButton(buttons, "cmdPrevious", tr("&Previous")), &QPushButton::clicked, this, [this] {
        setLeaving(true);
        emit PreviousButton();
    });
    m_next = addButton(buttons, "cmdNext", tr("&Next"));
    m_next->setDefault(true);
    m_next->setEnabled(false);
    connect(m_next, &QPushButton::clicked, this, [this] {
        setLeaving(true);
        emit NextButton();
    });
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &frmQWJoinStart::addJoin);
    resize(682, 294);
}

void frmQWJoinStart::Setup(ombQueryWizard *model)
{
    m_model = model;
    RefreshJoinScreen();
    // Leaving is cleared after the refresh, each time the page is set up.
    setLeaving(false);
}

void frmQWJoinStart::RefreshJoinScreen()
{
    m_source->clear();
    m_target->clear();
    if (!m_model)
        return;
    m_source->addItems(m_model->GetJoinSources());
    m_target->addItems(m_model->GetJoinTargets());
    // Keeps only the header row before the joins are added again.
    m_joins->setRows(1);
    for (const auto &j : *m_model->Joins()) {
        QString pairs;
        // Each pair becomes one line, "alias.column", then the link text, then "alias.column",
        // ending in CRLF; trimmed() drops the last CRLF, so two pairs give two lines.
        for (const auto &p : *j->JoinColumns())
            pairs += p->SourceColumn->TableAlias + QLatin1Char('.') + p->SourceColumn->ColumnName
                + p->LinkExpressionText() + p->TargetColumn->TableAlias + QLatin1Char('.') + p->TargetColumn->ColumnName
                + QStringLiteral("\r\n");
        const int row = m_joins->addRow({ QString(), j->SourceObject()->ObjectName(), j->JoinTypeText(),
            j->TargetObject()->ObjectName(), pairs.trimmed() });
        // The row grows 240 per pair, with one pair's height at least; for example, 3 pairs give
        // 720 and a cross join with no pairs gives 240.
        m_joins->setRowHeight(row, 240 * qMax(1, int(j->JoinColumns()->Count())));
    }
    m_joins->autoSize(0, 4);
    // Next is enabled only when exactly one source is offered.
    m_next->setEnabled(m_source->count() == 1);
}

void frmQWJoinStart::addJoin()
{
    if (!m_model)
        return;
    // Tables are compared by the combo text, so joining a table to itself needs a second alias.
    if (m_source->currentText() == m_target->currentText()) {
        QWMessages::tell(tr("You can not join a table to itself! If you need to join a table to itself, go back to "
                            "the data sources screen and add the table a second time with a different alias"),
            tr("User Error"));
        return;
    }
    if (m_type->currentIndex() == ombQWCrossJoin) {
        auto join = std::make_shared<ombQWJoin>();
        join->setSourceObject(m_model->Objects()->Item(m_source->currentText()));
        join->setTargetObject(m_model->Objects()->Item(m_target->currentText()));
        join->setJoinType(ombQWCrossJoin);
        m_model->AddJoin(join);
    } else {
        frmQWJoinExpressions dialog(window());
        dialog.Setup(m_model, m_source->currentText(), m_target->currentText(), m_type->currentIndex());
        // The dialog's result is ignored: the refresh below shows whatever the model holds
        // afterwards.
        dialog.exec();
    }
    RefreshJoinScreen();
}

void frmQWJoinStart::removeSelected()
{
    const int row = m_joins->row();
    if (!m_model || row < 1 || row >= m_joins->rows())
        return;
    // The join is named "source & target" from grid columns 1 and 3, for example "ORDERS &
    // CUSTOMERS".
    m_model->RemoveJoin(m_joins->textMatrix(row, 1) + QStringLiteral(" & ") + m_joins->textMatrix(row, 3));
    RefreshJoinScreen();
}
