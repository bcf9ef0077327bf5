#pragma once
#include "CSVAggr.h"
#include "CrossTabCube.h"
#include "CrossTabSheet.h"
#include "ICrossTabWindow.h"
#include "SharedMenus.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class CrossTabGraphs;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QStatusBar;

namespace omb {
class FlexGrid;
}

// "3d Browse": every row of a result summed over two or three dimension
// fields as a sheet. The distinct X values head the columns, the Y values the
// rows, a Total row and column close it, and in three dimensions the Z list
// picks the layer. The Spread Sheet menu changes the view (raw sums or
// percentages), the aggregate shown, sorts rows, swaps axes, finds the minimum
// and maximum, and charts (CrossTabGraphs); the Edit menu copies the sheet.
//
// Loading reads the result through a ResultCursor and lets events run; until
// it ends the sheet's commands wait (they are disabled) and closing the window
// stops the read and closes it then.
class f3dBrowse : public QWidget, public ICrossTabWindow, public ChildMenus
{
    Q_OBJECT
public:
    struct Axis
    {
        int dimension = 0;
        QString field;
    };
    using View = CrossTabSheet::View;

    explicit f3dBrowse(QWidget *parent = nullptr);
    ~f3dBrowse() override;

    // --- ICrossTabWindow
    void SetupCrossTab(const AdoRecordsetPtr &rs, int browseType, const QString &xField, const QString &yField,
        const QString &zField, const QStringList &aggregateFields) override;
    void Show() override;
    // --- ChildMenus
    QList<QMenu *> menus() const override { return m_menus; }

    // Reads every row, then draws the sheet (or says there were no rows).
    void RunBrowseR(const AdoRecordsetPtr &rs, int browseType, const QString &xField, const QString &yField,
        const QString &zField, const QStringList &aggregateFields);
    // One cell: "#NULL#" for NULL, else the value's text.
    void Dadd(int row, int col, const QVariant &value);
    void DrawHeaders();
    void RefreshGrid();
    // Every data cell as the ratio of the first aggregate to the second.
    void CostovInch();
    // Sum of `aggregate` (0: number of rows) at the ranks of the current
    // layer; 0 stands for the total over that axis. z is the layer's.
    double CellValue(int aggregate, int x, int y, int z) const;

    // --- state, for the graphs and the tests
    omb::FlexGrid *grid() const { return m_grid; }
    QComboBox *zList() const { return m_cbCurrentZ; }
    QLabel *zLabel() const { return m_label6; }
    int browseType() const { return m_browseType; }
    const Axis &xAxis() const { return m_xAxis; }
    const Axis &yAxis() const { return m_yAxis; }
    const Axis &zAxis() const { return m_zAxis; }
    int XCount() const { return m_xCount; }
    int YCount() const { return m_yCount; }
    int ZCount() const { return m_zCount; }
    int currentAggregate() const { return m_currentAggregate; }
    const QStringList &aggregateNames() const { return m_aggregateNames; }
    View view() const { return m_view; }
    int sortColumn() const { return m_sortColumn; }
    int sortMode() const { return m_sortMode; }
    bool loading() const { return m_loading; }
    qint64 rowsLoaded() const { return m_rowsLoaded; }
    const CSVAggr &aggregator() const { return *m_aggregator; }
    QString statusPanel(int panel) const;
    QAction *menuAction(const QString &name) const { return m_actions.value(name); }
    // Selects Z list entry `index` and redraws the sheet for that layer.
    void selectZ(int index);
    // The time source of the load's duration (tests give a fixed one).
    void setLoadClock(std::function<double()> secondsSinceStart) { m_loadClock = std::move(secondsSinceStart); }
    // The most cells a sheet may have; a larger one is refused with a message
    // (the axes can still be swapped).
    void setMaxSheetCells(qint64 cells) { m_maxSheetCells = cells; }
    bool sheetTooLarge() const { return m_tooLarge; }
    // Lets events run after every row while loading (tests).
    void setYieldInterval(int ms) { m_yieldIntervalMs = ms; }
    void setYieldHook(std::function<void(qint64 rows)> hook) { m_yieldHook = std::move(hook); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class LoadProgress;
    class FillProgress;

    QAction *addItem(QMenu *menu, const char *name, const QString &caption);
    void buildMenus();
    void setCommandsEnabled(bool on);
    void setStatus(int panel, const QString &text);
    void DrawColumnHeadings();
    void DrawRowHeadings();
    void SetupZAxis();
    void zListClick();
    void chooseAggregate(int index);
    void chooseView(View view);
    void sortRows(int sortColumn, int sortMode);
    void rotate(Axis &a, Axis &b, bool keepZ);
    void placeZList();
    // Whether the sheet of the current X and Y axes can be drawn; when not,
    // says so and leaves an empty sheet.
    bool sheetFits();
    int currentZ() const;

    QWidget *m_zStrip;
    QLabel *m_label6;
    QComboBox *m_cbCurrentZ;
    omb::FlexGrid *m_grid;
    QStatusBar *m_mSb;
    QLabel *m_panels[3];
    QList<QMenu *> m_menus;
    QMenu *m_variablesMenu = nullptr;
    QActionGroup *m_variablesGroup = nullptr;
    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_commands;
    std::unique_ptr<CrossTabSheet> m_sheet;
    std::unique_ptr<CrossTabGraphs> m_graphs;

    int m_browseType = 0;
    Axis m_xAxis;
    Axis m_yAxis;
    Axis m_zAxis;
    QStringList m_aggregateNames;
    int m_currentAggregate = 1;
    std::unique_ptr<CSVAggr> m_aggregator;
    CrossTabCube m_cube;
    int m_xCount = 0;
    int m_yCount = 0;
    int m_zCount = 0;
    AdoRecordsetPtr m_rs;
    int m_sortColumn = 0;
    int m_sortMode = 1;
    View m_view = View::RawNumber;
    // The data rows are in another order than the ranks (a sort since the headings were drawn).
    bool m_rowsSorted = false;
    qint64 m_maxSheetCells = 4000000;
    bool m_tooLarge = false;

    bool m_started = false;
    bool m_loading = false;
    bool m_filling = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    qint64 m_rowsLoaded = 0;
    int m_yieldIntervalMs = 20;
    std::function<void(qint64)> m_yieldHook;
    std::function<double()> m_loadClock;
};
