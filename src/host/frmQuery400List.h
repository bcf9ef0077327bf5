#pragma once
#include <QWidget>

class QComboBox;
class QPushButton;
class QTableWidget;

// "Query400 Query and Report Retriever": lists the Query/400 definitions of a
// library and puts the SQL of the chosen one on the clipboard.
class frmQuery400List : public QWidget
{
    Q_OBJECT
public:
    explicit frmQuery400List(QWidget *parent = nullptr);

    // The library list from the catalog; no library is chosen yet.
    void load();
    // Lists the query definitions of the chosen library.
    void listQueries();
    void addLibrary();
    // Retrieves the current row's query; true when its SQL is on the clipboard.
    bool retrieveSql();

    QComboBox *comboLibList() const { return m_comboLibList; }
    QTableWidget *queryList() const { return m_queryList; }

    static QString listSql(const QString &separator);

private:
    void setupGrid();

    QComboBox *m_comboLibList;
    QPushButton *m_cmdAddLib;
    QPushButton *m_cmdRetrieveQuerySQL;
    QTableWidget *m_queryList;
};
