/*
 * Builds one join between two data objects as a list of column pairs, each with a comparison.
 * Setup creates a draft join from the source and target names and fills one column grid for each
 * side. Clicking a source column selects a target column of the same type, length and name. Add
 * appends a pair row to the grid and its column keys to m_pairKeys, and a double-click removes
 * both, so the two stay index-aligned. ok builds a fresh join from the pairs and hands it to the
 * model, and the draft is replaced only when that succeeds.
 */
#include "frmQWJoinExpressions.h"

#include "FlexGrid.h"
#include "QWGrids.h"
#include "QWMessages.h"
#include "ShellUtilities.h"

#include <ombQueryWizard/ombQueryWizard.h>
#include <ombRuntime/OmbError.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Ties the text shown for a comparison to the link type the join is built with.
struct Comparison
{
    const char *text;
    ombQWLinkTypes type;
};
// Order here is the order of the combo list. Texts are matched case-insensitively, both when
// adding a pair and when building the join.
constexpr Comparison kComparisons[] = {
    { "Equals", ombQWLinkTypeEqual },
    { "Greater", ombQWLinkTypeGreaterThan },
    { "Greater Equal", ombQWLinkTypeGreaterEqual },
    { "Less", ombQWLinkTypeLessThan },
    { "Less Equal", ombQWLinkTypeLessEqual },
    { "Not Equal", ombQWLinkTypeNotEqual },
};

// Returns the link type whose text matches, or -1; for example "greater equal" gives
// ombQWLinkTypeGreaterEqual and "Like" gives -1.
int linkType(const QString &text)
{
    for (const Comparison &c : kComparisons)
        if (text.compare(QLatin1String(c.text), Qt::CaseInsensitive) == 0)
            return c.type;
    return -1;
}

} // namespace

frmQWJoinExpressions::frmQWJoinExpressions(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmQWJoinExpressions"));
    setWindowTitle(tr("Ombrix Query Wizard: Define Join"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Join:"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Join:"), this), 0, 2);
    m_sourceCols = new omb::FlexGrid(this);
    m_sourceCols->setObjectName(QStringLiteral("tb1Cols"));
    m_sourceCols->setToolTip(tr("CLick a column"));
    m_targetCols = new omb::FlexGrid(this);
    m_targetCols->setObjectName(QStringLiteral("tb2Cols"));
    QWGrids::setupColumnList(*m_sourceCols);
    QWGrids::setupColumnList(*m_targetCols);
    grid->addWidget(m_sourceCols, 1, 0, 1, 2);
    grid->addWidget(m_targetCols, 1, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Current Link Expression"), this), 2, 0);
    m_comparison = new QComboBox(this);
    m_comparison->setObjectName(QStringLiteral("Combo1"));
    // The combo is editable, but NoInsert keeps typed text out of the list, so the current text
    // can name no comparison; addPair checks this.
    m_comparison->setEditable(true);
    m_comparison->setInsertPolicy(QComboBox::NoInsert);
    for (const Comparison &c : kComparisons)
        m_comparison->addItem(QString::fromLatin1(c.text));
    grid->addWidget(m_comparison, 2, 1);
    auto *add = new QPushButton(tr("&Add Selected to Join List"), this);
    add->setObjectName(QStringLiteral("Command1"));
    add->setToolTip(tr("Adds the above join pair to the criteria"));
    add->setAutoDefault(false);
    grid->addWidget(add, 2, 2);
    grid->addWidget(new QLabel(tr("Current Join Criteria"), this), 3, 0);
    // Column 1 shows "alias.column" of the source, column 2 the comparison text and column 3 the
    // target; row r's keys sit at m_pairKeys[r - 1].
    m_pairs = QWGrids::makeList(
        this, "JExp", { { "", 285 }, { "Table 1 Col", 3615 }, { "Expression", 1305 }, { "Table 2 Col", 2520 } });
    grid->addWidget(m_pairs, 4, 0, 1, 4);
    auto *cancel = new QPushButton(tr("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command3"));
    cancel->setAutoDefault(false);
    auto *okButton = new QPushButton(tr("&OK"), this);
    okButton->setObjectName(QStringLiteral("Command2"));
    okButton->setAutoDefault(false);
    grid->addWidget(cancel, 5, 2);
    grid->addWidget(okButton, 5, 3);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(4, 1);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, &frmQWJoinExpressions::ok);
    connect(add, &QPushButton::clicked, this, &frmQWJoinExpressions::addPair);
    connect(m_sourceCols, &omb::FlexGrid::click, this, &frmQWJoinExpressions::sourceClicked);
    // A double-click removes the grid row and its key pair at row - 1, keeping the later rows
    // aligned with their keys.
    connect(m_pairs, &omb::FlexGrid::dblClick, this, [this] {
        const int row = m_pairs->row();
        if (row >= 1 && row < m_pairs->rows()) {
            m_pairs->removeItem(row);
            if (row - 1 < m_pairKeys.size())
                m_pairKeys.removeAt(row - 1);
        }
    });
    resize(719, 385);
}

void frmQWJoinExpressions::Setup(ombQueryWizard *model, const QString &source, const QString &target, int joinType)
{
    m_model = model;
    // The draft holds only the two objects and the join type. Its columns fill the grids, and ok
    // copies these three values into the join it builds.
    m_join = std::make_shared<ombQWJoin>();
    m_join->setSourceObject(model->Objects()->Item(source));
    m_join->setTargetObject(model->Objects()->Item(target));
    m_join->setJoinType(ombQWJoinTypes(joinType));
    QWGrids::fillColumnList(*m_sourceCols, *m_join->SourceObject()->Columns(), true);
    QWGrids::fillColumnList(*m_targetCols, *m_join->TargetObject()->Columns(), true);
}

void frmQWJoinExpressions::sourceClicked()
{
    const int row = m_sourceCols->row();
    if (!m_model || row < 1 || row >= m_sourceCols->rows())
        return;
    // With nSkipChars n, the first n characters of both names are dropped before comparing; with n
    // = 3, "CUSNAME" and "ORDNAME" both become "NAME" and match. Only target rows whose type
    // (column 3) and length (column 4) equal the source's are compared.
    const int skip = m_model->nSkipChars;
    QString name = m_sourceCols->textMatrix(row, 2);
    const QString type = m_sourceCols->textMatrix(row, 3);
    const QString length = m_sourceCols->textMatrix(row, 4);
    if (skip > 0) {
        // A source name no longer than the skip leaves nothing to compare, so no target is chosen.
        if (name.size() <= skip)
            return;
        name = name.mid(skip);
    }
    // The first matching target row is selected and scrolled into view. With no match, the target
    // selection stays as it was.
    for (int r = 1; r < m_targetCols->rows(); ++r) {
        if (m_targetCols->textMatrix(r, 3) != type || m_targetCols->textMatrix(r, 4) != length)
            continue;
        QString other = m_targetCols->textMatrix(r, 2);
        if (skip > 0) {
            if (other.size() <= skip + 1)
                continue;
            other = other.mid(skip);
        }
        if (other == name) {
            m_targetCols->setRow(r);
            m_targetCols->showCell(r, 2);
            return;
        }
    }
}

void frmQWJoinExpressions::addPair()
{
    const int s = m_sourceCols->row();
    const int t = m_targetCols->row();
    // Row 0 and rows outside the grid are not columns, so both sides must have a column row
    // selected.
    if (s < 1 || s >= m_sourceCols->rows() || t < 1 || t >= m_targetCols->rows()) {
        QWMessages::tell(tr("Can not join on the table name, select a column"), tr("User Mistake"));
        return;
    }
    // The pair is built with the comparison it shows; a typed text that names
    // none would be shown but joined on equality.
    if (linkType(m_comparison->currentText()) < 0) {
        QWMessages::tell(tr("Choose a comparison from the list: %1 is not one.").arg(m_comparison->currentText()),
            tr("User Mistake"));
        return;
    }
    m_pairs->addRow({ QString(), m_sourceCols->textMatrix(s, 0) + QLatin1Char('.') + m_sourceCols->textMatrix(s, 2),
        m_comparison->currentText(),
        m_targetCols->textMatrix(t, 0) + QLatin1Char('.') + m_targetCols->textMatrix(t, 2) });
    // Keys come from the alias in column 0 and the column name in column 2, and ok uses them to
    // find the column objects again.
    m_pairKeys.append({ ombQWColumn::MakeKey(m_sourceCols->textMatrix(s, 0), m_sourceCols->textMatrix(s, 2)),
        ombQWColumn::MakeKey(m_targetCols->textMatrix(t, 0), m_targetCols->textMatrix(t, 2)) });
    m_pairs->autoSize(0, 3);
}

void frmQWJoinExpressions::ok()
{
    const auto sourceColumns = m_join->SourceObject()->Columns();
    const auto targetColumns = m_join->TargetObject()->Columns();
    // The join is built whole before the model sees it: a failure leaves the
    // model as it was and the dialog open.
    auto join = std::make_shared<ombQWJoin>();
    join->setSourceObject(m_join->SourceObject());
    join->setTargetObject(m_join->TargetObject());
    join->setJoinType(m_join->JoinType());
    try {
        // The loop stops at whichever runs out first, the grid rows or the keys.
        for (int r = 1; r < m_pairs->rows() && r - 1 < m_pairKeys.size(); ++r) {
            // Text that names no comparison falls back to equality. addPair only stores texts that
            // do match.
            const int type = linkType(m_pairs->textMatrix(r, 2));
            join->Add(sourceColumns->Item(m_pairKeys.at(r - 1).first), targetColumns->Item(m_pairKeys.at(r - 1).second),
                ombQWLinkTypes(type < 0 ? ombQWLinkTypeEqual : type));
        }
        // Any OmbError thrown by a column lookup, by Add or by AddJoin is shown, and the dialog
        // stays open with the model unchanged by this call.
        m_model->AddJoin(join);
    } catch (const OmbError &e) {
        QWMessages::tell(e.description(), tr("User Error"));
        return;
    }
    // The draft now refers to the join the model holds.
    m_join = join;
    accept();
}
