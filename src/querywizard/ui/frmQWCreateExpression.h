/*
 * Declares the expression dialog: Setup begins a new expression, EditSetup changes an existing
 * one, and the accessors give callers the name field and the editor.
 */
#pragma once
#include <QDialog>

class CodeEditor;
namespace omb {
class FlexGrid;
}
class QLineEdit;
class ombQueryWizard;

// Defines or changes a named expression, checked by the database.
class frmQWCreateExpression : public QDialog
{
    Q_OBJECT
public:
    explicit frmQWCreateExpression(QWidget *parent = nullptr);
    void Setup(ombQueryWizard *model);
    void EditSetup(ombQueryWizard *model, const QString &name, const QString &text);
    QLineEdit *name() const { return m_name; }
    CodeEditor *expression() const { return m_text; }

private:
    void fillColumns();
    void insertColumn();
    void ok();

    ombQueryWizard *m_model = nullptr;
    bool m_edit = false;
    // The name passed to EditSetup; ok compares the typed name against it to decide between
    // updating and adding.
    QString m_startName;
    QString m_startText;
    QLineEdit *m_name;
    omb::FlexGrid *m_columns;
    CodeEditor *m_text;
};
