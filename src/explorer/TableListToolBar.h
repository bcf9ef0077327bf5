#pragma once
#include "TableListing.h"

#include <QToolBar>

class QAction;
class QComboBox;
class QLineEdit;

// The kind-and-filter toolbar `tbToolBar` of the table listing windows: the
// library box `comboLibList`, "RELOAD", "ADDLIB", the filter box
// `txtTableFilter`, "DBRefresh" and the two-state kind keys "PF", "TB", "VW",
// "LF", "AL" ("PF", "TB" and "VW" start pressed).
class TableListToolBar : public QToolBar
{
    Q_OBJECT
public:
    // refreshIsToggle: "DBRefresh" keeps a pressed state (the explorer) or is a
    // plain push button (the chooser).
    explicit TableListToolBar(bool refreshIsToggle, QWidget *parent = nullptr);

    QComboBox *libraryBox() const { return m_comboLibList; }
    QLineEdit *filterBox() const { return m_txtTableFilter; }
    QAction *button(const QString &key) const;
    QString library() const;
    // The kind keys' states, the filter text as typed and the given field.
    TableListing::Filter filter(int field) const;
    // The library names of the catalog, in collection order; errors are ignored.
    void fillLibraries();
    // Selects the item equal to the name (with case); false when there is none.
    bool selectLibrary(const QString &name);
    // The "Add Library" question; a new trimmed upper-case name is appended and
    // selected (libraryChosen follows). False when nothing changed.
    bool AddLibrary();
    // The kind keys' tooltips for the mode ("System Tables" and "System Views" in generic mode).
    void applyModeTooltips(bool as400Mode);

signals:
    // A toolbar key was pressed (the kind keys after changing their state).
    void buttonClicked(const QString &key);
    // The user chose a library, or AddLibrary selected one.
    void libraryChosen();
    // The filter box lost the focus after its text changed.
    void filterEdited();
    // Enter in the filter box.
    void filterEntered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addKey(const char *key, const QString &tooltip, bool checkable, bool checked);

    QComboBox *m_comboLibList;
    QLineEdit *m_txtTableFilter;
    bool m_filterChanged = false;
};
