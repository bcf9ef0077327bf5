#pragma once
#include "QWPage.h"

namespace omb {
class FlexGrid;
}
class QComboBox;
class QPushButton;
class ombQueryWizard;

// The wizard's second page: joins the data sources two at a time into one.
class frmQWJoinStart : public QWPage
{
    Q_OBJECT
public:
    explicit frmQWJoinStart(QWidget *parent = nullptr);
    void Setup(ombQueryWizard *model);
    void RefreshJoinScreen();

signals:
    void NextButton();
    void PreviousButton();

private:
    void addJoin();
    void removeSelected();

    ombQueryWizard *m_model = nullptr;
    QComboBox *m_source;
    QComboBox *m_type;
    QComboBox *m_target;
    omb::FlexGrid *m_joins;
    QPushButton *m_next;
};
