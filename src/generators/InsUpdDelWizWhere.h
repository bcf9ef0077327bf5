#pragma once
#include <QStringList>
#include <QWidget>

class CodeEditor;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

namespace omb {
class FlexGrid;
}

// The where page of the statement wizard: the where text typed in a code
// editor, with pick lists of the chosen table's columns, relations and
// connectives, and SQL functions by kind. A click on an item puts its text at
// the caret; the text itself is not checked here.
class InsUpdDelWizWhere : public QWidget
{
    Q_OBJECT
public:
    // tableList is the wizard's table grid: its current row is the chosen table.
    InsUpdDelWizWhere(omb::FlexGrid *tableList, QWidget *parent = nullptr);

    QString whereText() const;
    CodeEditor *editor() const { return m_WhereClause; }

    // Fills the column grid with the chosen table's columns under the filter
    // (cmdFilterWhere); false with a message when no table is chosen.
    bool RefreshWhereColumns();

    static QStringList relations();
    static QStringList functionKinds();
    static QStringList functions(const QString &kind);

private:
    void insertAtSelection(const QString &item);
    void columnClicked();
    void relationClicked(QListWidgetItem *item);
    void functionKindChosen();
    void functionClicked(QListWidgetItem *item);

    omb::FlexGrid *m_tableList;
    QLineEdit *m_txtWhereColumnFilter;
    QRadioButton *m_optWhereColumnName;
    QRadioButton *m_optWhereDataType;
    QRadioButton *m_optWhereColumnText;
    omb::FlexGrid *m_WhereColumnList;
    QListWidget *m_WhereRelations;
    QComboBox *m_WhereFunctionType;
    QListWidget *m_WhereFuns;
    CodeEditor *m_WhereClause;
    // A double-click reports a second click on the grid, which must not insert twice.
    bool m_skipClick = false;
};
