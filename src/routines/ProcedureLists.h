#pragma once

#include "RoutineLists.h"

#include <QObject>
#include <QStringList>

#include <optional>

class AdoRecordset;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class frmProcedureEditor;
namespace omb {
class FlexGrid;
}

// The routine editor's three list tabs: procedures, user-defined functions and
// triggers of the connected database, each read when its refresh button is
// pressed, with the library chosen in the tab's combo.
class ProcedureLists : public QObject
{
    Q_OBJECT
public:
    ProcedureLists(frmProcedureEditor *editor, QTabWidget *tabs);

    QComboBox *LibCombo() const { return m_LibCombo; }
    QComboBox *cmbFuncs() const { return m_cmbFuncs; }
    QComboBox *cmbTrig() const { return m_cmbTrig; }
    QPushButton *cmdProcList() const { return m_cmdProcList; }
    QPushButton *cmdRefreshFunctionsList() const { return m_cmdRefreshFunctionsList; }
    QPushButton *cmdTriggerList() const { return m_cmdTriggerList; }
    omb::FlexGrid *procGrid() const { return m_procGrid; }
    QCheckBox *chkSystemSchemas() const { return m_chkSystemSchemas; }
    omb::FlexGrid *fgFuncs() const { return m_fgFuncs; }
    omb::FlexGrid *fgTrigs() const { return m_fgTrigs; }

    // "<All Libraries>" and the names, item 0 selected, in all three combos.
    void fillLibraries(const QStringList &names);
    void SetupProcGrid();

    void refreshProcedures();
    // The older procedure list, filled row by row from the host catalog; no control
    // calls it. RefreshProcGrid fills it and puts the focus on the grid.
    void FillProcGrid400();
    void RefreshProcGrid();
    void refreshFunctions();
    void refreshTriggers();

    // Each column's key becomes its field's name when the counts agree.
    static void BindGrid(omb::FlexGrid &grid, AdoRecordset &rs);
    // The library the combo gives; nothing (after telling the user) when it gives none.
    static std::optional<LibraryChoice> libraryChoice(QComboBox *combo);
    // The current data row; 0 when no routine is selected.
    static int selectedRow(const omb::FlexGrid *grid);
    // The cell of the row under the column key; empty when the grid has no such key.
    static QString cell(const omb::FlexGrid *grid, int row, const QString &key);

private:
    void show(omb::FlexGrid *grid, AdoRecordset &rs, const QStringList &headings, bool keyed);
    void layoutGrid(omb::FlexGrid *grid, int columns, bool fitHeading);
    void reportFailure(const QString &what, const std::exception &e);

    frmProcedureEditor *m_editor;
    QComboBox *m_LibCombo;
    QPushButton *m_cmdProcList;
    omb::FlexGrid *m_procGrid;
    QCheckBox *m_chkSystemSchemas;
    QComboBox *m_cmbFuncs;
    QPushButton *m_cmdRefreshFunctionsList;
    omb::FlexGrid *m_fgFuncs;
    QComboBox *m_cmbTrig;
    QPushButton *m_cmdTriggerList;
    omb::FlexGrid *m_fgTrigs;
};
