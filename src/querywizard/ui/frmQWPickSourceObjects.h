#pragma once
#include "QWPage.h"

namespace omb {
class FlexGrid;
}
class QPushButton;
class ombQueryWizard;

// The wizard's first page: the tables, views and typed-in queries of the query.
class frmQWPickSourceObjects : public QWPage
{
    Q_OBJECT
public:
    explicit frmQWPickSourceObjects(QWidget *parent = nullptr);
    void Setup(ombQueryWizard *model);
    omb::FlexGrid *list() const { return m_list; }

    // A dropped text: "~" and a query, or a table name, TAB, library.
    void dropText(const QString &text);

signals:
    void NextBotton();

private:
    void fillList();
    void addTable(const QString &library = QString(), const QString &table = QString());
    void addQuery(const QString &alias = QString(), const QString &text = QString());
    void removeSelected();

    ombQueryWizard *m_model = nullptr;
    omb::FlexGrid *m_list;
    QPushButton *m_next;
};
