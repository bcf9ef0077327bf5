#pragma once
#include "InsUpdDelWizText.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class CodeEditor;
class InsUpdDelWizWhere;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStackedLayout;

namespace omb {
class FlexGrid;
}

// "Statement Wizard": leads the user to a parameterised INSERT, UPDATE or
// DELETE statement for one table of a library and to the ADO client code that
// runs it. Steps: choose the table; choose columns (INSERT, UPDATE); compose
// the where clause (UPDATE, DELETE); generate. Going back keeps every choice;
// the generated code leaves the window only through the clipboard.
class InsUpdDelWiz : public QWidget
{
    Q_OBJECT
public:
    explicit InsUpdDelWiz(QWidget *parent = nullptr);
    ~InsUpdDelWiz() override;

    // The Tools menu's Insert, Update and Delete wizard commands.
    static void registerWindows(QObject *owner = nullptr);
    // A new wizard of the kind, shown as a child of the frame.
    static InsUpdDelWiz *ShowWizard(int kind);

    // The kind (InsUpdDelWizText::Kind); called once, before the window shows.
    QVariant SetWizType(const QVariant &wizType);
    int WizType() const { return m_wizType; }
    int WizPage() const { return m_wizPage; }
    const QList<InsUpdDelWizText::ColumnInfo> &ColumnInfo() const { return m_columnInfo; }

    // The statements of the current choices.
    QString CreateInsertStatement() const;
    QString CreateUpdateStatement() const;
    QString CreateDeleteStatement() const;
    // The parameter-append line of each chosen column (InsUpdDelWizText::makeParms).
    void make_parms(QStringList &lines) const;

    QStringList chosenColumns() const;

    void NextClick();
    void PrevClick();
    void GenerateInsertCodeClick();

private:
    QWidget *buildTablePage();
    QWidget *buildColumnPage();
    QWidget *buildGeneratorPage();
    void updateKindCaptions();
    void loadLibraries();
    void cmdRefreshTableListClick();
    void cmdAddLibraryClick();
    bool cmdRefreshColumnsClick();
    void columnListClicked();
    void colSelectedListClicked(QListWidgetItem *item);
    void selectAllColumns();
    void copyCode();
    // Reads the chosen table's columns; false with a message when they cannot be read.
    bool LoadColumnInfo();
    // Drops chosen columns the newly chosen table does not have.
    void keepColumnsOfChosenTable();
    QString chosenLibrary() const;
    QString chosenTable() const;
    QString tableReference() const;
    void showPage(QWidget *page);
    void enterGenerator(const QString &caption);

    int m_wizType = 0;
    int m_wizPage = 1;
    QList<InsUpdDelWizText::ColumnInfo> m_columnInfo;
    // The table whose columns were last loaded: library and name.
    QString m_loadedTableKey;

    QWidget *m_TableListFrame;
    QComboBox *m_comboLibList;
    QLineEdit *m_txtTableFilter;
    QRadioButton *m_optTableName;
    QRadioButton *m_optTableText;
    QCheckBox *m_chkPhysicalFiles;
    QCheckBox *m_chkSQLViews;
    QCheckBox *m_chkSQLTables;
    QCheckBox *m_chkSQLAlias;
    QCheckBox *m_chkDDSLogicals;
    omb::FlexGrid *m_TableList;

    QWidget *m_ColumnListFrame;
    QLineEdit *m_txtColumnFilter;
    QRadioButton *m_optColumnName;
    QRadioButton *m_optDataType;
    QRadioButton *m_optColumnText;
    omb::FlexGrid *m_ColumnList;
    QListWidget *m_ColSelectedList;
    bool m_skipColumnClick = false;

    InsUpdDelWizWhere *m_WhereFrame;

    QWidget *m_InsertGeneratorFrame;
    QLineEdit *m_ADOConnectionObjectName;
    QLineEdit *m_ADOCommandObjectName;
    QRadioButton *m_InsertGenOption1;
    QRadioButton *m_InsertGenOption2;
    QRadioButton *m_InsertGenOption3;
    CodeEditor *m_InsertCodeText;

    // The four page frames on one area, one shown at a time.
    QStackedLayout *m_pages;
    QPushButton *m_Prevcmd;
    QPushButton *m_Nextcmd;
    QPushButton *m_Finishcmd;
};
