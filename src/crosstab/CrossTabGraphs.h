#pragma once
#include <QString>

#include <functional>

class IChartWindow;
class QAction;
class QMenu;
class f3dBrowse;

// The cross-tab window's Edit menu (copies of the sheet) and Graph menu
// (charts of the current row or column, in the layer shown or in every Z
// layer, of the whole body and of the selection). Everything reads the texts
// the sheet shows. "Current Row", "Current Column" and "Entire Grid" release
// the shared chart window after showing; "Selected Region" keeps it; the
// "Including Z" charts go to a private window each time.
class CrossTabGraphs
{
public:
    using AddItem = std::function<QAction *(QMenu *, const char *, const QString &)>;

    explicit CrossTabGraphs(f3dBrowse &window);

    void buildMenu(QMenu *graph, const AddItem &addItem);
    void buildEditMenu(QMenu *edit, const AddItem &addItem);

    void CopySelected();
    void CopySheet();
    void CurrentRow();
    void CurrentColumn();
    void CurrentRowIncludingZ();
    void CurrentColumnIncludingZ();
    void EntireGrid();
    void SelectedRegion();

private:
    // The chart's title pieces: an axis's field name.
    QString xField() const;
    QString yField() const;
    void currentLine(bool row);
    void alongZ(bool row);

    f3dBrowse &m_window;
};
