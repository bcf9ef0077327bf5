#pragma once
#include "CatalogPointers.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class TableListToolBar;
namespace omb {
class FlexGrid;
}

// "Choose a table(s)": the modal table chooser of the wizards. Setup lists a
// library pre-filtered by a pattern (found in the name, system name or
// description); a double click or "&OK" chooses the current row.
class frmTableList : public QDialog
{
    Q_OBJECT
public:
    struct Choice
    {
        QString TableName;
        QString Library;
    };

    explicit frmTableList(QWidget *parent = nullptr);

    void Setup(const LibDefPtr &library, const QString &pattern);
    void refreshlist();
    void reload();
    // -1 after a choice, 0 otherwise.
    int ExitAction() const { return m_exitAction; }
    // The current row's table after a choice.
    std::optional<Choice> choice() const;

    // The caller protocol: looks the library up, loads it, shows the chooser
    // modally over the frame and returns the chosen table.
    static std::optional<Choice> choose(const QString &library, const QString &pattern, QWidget *owner = nullptr);

    TableListToolBar *toolBar() const { return m_tbToolBar; }
    omb::FlexGrid *grid() const { return m_TableList; }
    QLabel *statusLabel() const { return m_Label2; }

private:
    void chooseCurrent();
    void ok();

    TableListToolBar *m_tbToolBar;
    QLabel *m_Label1;
    omb::FlexGrid *m_TableList;
    QLabel *m_Label2;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    int m_exitAction = 0;
};
