#pragma once
#include <QDialog>
#include <QList>

#include <memory>
#include <utility>

namespace omb {
class FlexGrid;
}
class QComboBox;
class ombQWJoin;
class ombQueryWizard;

// Pairs the columns of a join's two sides.
class frmQWJoinExpressions : public QDialog
{
    Q_OBJECT
public:
    explicit frmQWJoinExpressions(QWidget *parent = nullptr);
    void Setup(ombQueryWizard *model, const QString &source, const QString &target, int joinType);

private:
    void sourceClicked();
    void addPair();
    void ok();

    ombQueryWizard *m_model = nullptr;
    std::shared_ptr<ombQWJoin> m_join;
    omb::FlexGrid *m_sourceCols;
    omb::FlexGrid *m_targetCols;
    QComboBox *m_comparison;
    omb::FlexGrid *m_pairs;
    // The column keys of each pair row (row r at r - 1): the grid shows the
    // names as they are, the columns are keyed without blanks.
    QList<std::pair<QString, QString>> m_pairKeys;
};
