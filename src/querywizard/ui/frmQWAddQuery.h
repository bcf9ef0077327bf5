#pragma once
#include <QDialog>

class CodeEditor;
class QLineEdit;
class ombQueryWizard;

// Adds a typed-in SELECT, used as a derived table, to the query's data sources.
class frmQWAddQuery : public QDialog
{
    Q_OBJECT
public:
    explicit frmQWAddQuery(QWidget *parent = nullptr);
    void Setup(ombQueryWizard *model, const QString &alias = QString());
    QLineEdit *alias() const { return m_alias; }
    CodeEditor *queryText() const { return m_text; }

private:
    void ok();

    ombQueryWizard *m_model = nullptr;
    bool m_editMode = false;
    QLineEdit *m_alias;
    CodeEditor *m_text;
};
