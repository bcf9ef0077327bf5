#pragma once
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace omb {
class FlexGrid;
}

// "Setup QuickPick!": the one shared window in which the user chooses the quick
// tables (read from the host's file cross-reference when added), edits their
// aliases and sets the include-alias option. Changes of the list take effect at
// once; the option with "&OK".
class frmQuickPickSetup : public QWidget
{
    Q_OBJECT
public:
    explicit frmQuickPickSetup(QWidget *parent = nullptr);

    // The shared window, shown (made first when there is none).
    static frmQuickPickSetup *showShared();
    static frmQuickPickSetup *shared();

    void RedrawQuickTables();
    void AddTable();
    // Asks, then removes the quick table of the grid row.
    void RemoveRow(int row);
    void OK();

    QComboBox *libraryBox() const { return m_comboLibList; }
    QLineEdit *tableBox() const { return m_txtTable; }
    QCheckBox *includeAlias() const { return m_cbIncludeAlias; }
    omb::FlexGrid *grid() const { return m_gridQuickTables; }

private:
    QLabel *m_Label2;
    QComboBox *m_comboLibList;
    QLineEdit *m_txtTable;
    QPushButton *m_cmdTableAdd;
    QCheckBox *m_cbIncludeAlias;
    omb::FlexGrid *m_gridQuickTables;
    QPushButton *m_Command1;
};
