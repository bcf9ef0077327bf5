#pragma once

#include "RoutineTypeText.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class RoutineParmGrid;
namespace omb {
class FlexGrid;
}

// What the procedure and function declaration wizards share: the SQL-routine
// check box, library, name, specific and external names, language, SQL use,
// parameter style, the DBInfo, null-input and deterministic check boxes, the
// parameter grid with its keys, Cancel and OK, and the hand-over of the heading
// to the routine editor. A wizard places the shared fields and its own in the
// header grid, then calls finishLayout().
class RoutineDeclarationWizard : public QWidget
{
    Q_OBJECT
public:
    RoutineParmGrid *parmGrid() const { return m_parms; }

    void ok();
    void cancel();

protected:
    struct Kind
    {
        const char *objectName;
        QString title;
        // "SQL Procedure?" or "SQL Function?"
        QString sqlCaption;
        RoutineTypeText::Style style;
    };
    RoutineDeclarationWizard(const Kind &kind, QWidget *parent);

    QGridLayout *headerGrid() const { return m_headerGrid; }
    // Lays the window out at its size, fills the shared lists and applies the SQL rule.
    void finishLayout(int width, int height);
    // The heading of the statement the fields describe.
    virtual QString headingText() const = 0;
    // Enables what an SQL routine (check box ticked) or an external one takes.
    virtual void applySqlRule() = 0;

    QCheckBox *m_cboxSQLProcedure;
    QComboBox *m_cbLibrary;
    QLineEdit *m_txtProcedureName;
    QLineEdit *m_txtSpecificName;
    QComboBox *m_cbLanguage;
    QComboBox *m_cbSQLUse;
    QLineEdit *m_txtExternalName;
    QComboBox *m_cbParmStyle;
    QCheckBox *m_cboxDBInfo;
    QCheckBox *m_cboxCalledOnNull;
    QCheckBox *m_cboxDeterministic;
    QPushButton *m_cmdAdd;
    QPushButton *m_cmdDelete;
    omb::FlexGrid *m_gParms;
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdOK;
    RoutineParmGrid *m_parms;

private:
    QWidget *m_header;
    QGridLayout *m_headerGrid;
};
