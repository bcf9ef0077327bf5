/*
 * Declares the wizard page that holds two column grids, one of available columns and one of
 * selected columns, together with a group check box and the ombQueryWizard model that Setup is
 * given. The grids are exposed through available() and selected(). Moving between wizard pages and
 * closing the page are reported through the NextButton, PrevButton and Unload signals.
 */
#pragma once
#include "QWPage.h"

namespace omb {
class FlexGrid;
}
class QCheckBox;
class ombQWDisplayColumn;
class ombQueryWizard;

// The wizard's last page: output columns with show flags, sorting, grouping and
// criteria, named expressions, and "&Generate SQL".
class frmQWChooseColumns : public QWPage
{
    Q_OBJECT
public:
    static constexpr int FirstCriteriaRow = 6;

    explicit frmQWChooseColumns(QWidget *parent = nullptr);
    void Setup(ombQueryWizard *model);
    omb::FlexGrid *available() const { return m_available; }
    omb::FlexGrid *selected() const { return m_selected; }

    void addAll();
    void addTable();
    void addSelected();

signals:
    void NextButton();
    void PrevButton();
    void Unload();

private:
    void fillAvailable();
    void rebuildSelected();
    void appendSelected(const ombQWDisplayColumn &column);
    void addRow(int row);
    void groupQueryChanged(bool on);
    void createExpression();
    void editExpression();
    void removeColumn();
    void generate();
    void beforeEdit(int row, int col, bool *cancel);
    void validateEdit(int row, int col, bool *cancel, QString *text);
    void afterEdit(int row, int col);
    void storeCriteria(int col);
    int columnType(const ombQWDisplayColumn &column) const;
    int defaultGroup(const ombQWDisplayColumn &column) const;

    ombQueryWizard *m_model = nullptr;
    omb::FlexGrid *m_available;
    omb::FlexGrid *m_selected;
    QCheckBox *m_group;
    bool m_rebuilding = false;
};
