#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class ombQueryWizard;

// Adds a table or view of a library to the query's data sources.
class frmQWAddTable : public QDialog
{
    Q_OBJECT
public:
    explicit frmQWAddTable(QWidget *parent = nullptr);
    void Setup(ombQueryWizard *model, const QString &alias = QString());
    QComboBox *library() const { return m_library; }
    QLineEdit *tableName() const { return m_table; }
    QLineEdit *alias() const { return m_alias; }

private:
    void ok();
    void tableNameLeft();
    void listTables();

    ombQueryWizard *m_model = nullptr;
    bool m_editMode = false;
    QComboBox *m_library;
    QLineEdit *m_table;
    QLineEdit *m_alias;
};
