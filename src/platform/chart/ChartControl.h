#pragma once
#include "ChartValueTable.h"

#include <QMap>
#include <QWidget>

class QChart;
class QChartView;
class QMenu;

namespace omb {

// The chart control of the chart windows, on Qt Charts. Callers fill it as a
// value table: open it for a number of series and points, set the values of
// the current series, the series legends and the point legends shared by all
// series, set a title, and close it; closing draws the chart. Values set
// outside the table's positions, or while it is not open, raise OmbError
// (number 380, "Invalid property value"), as the callers expect of the control.
//
// The user picks the chart type from the control's context menu; callers keep
// the type the chart has unless they set one.
class ChartControl : public QWidget
{
    Q_OBJECT
public:
    enum class ChartType { Bar, StackedBar, Line, Area, Pie };
    // Title positions; the chart windows use the top title.
    static constexpr int TitleValueAxis = 0;
    static constexpr int TitleCategoryAxis = 1;
    static constexpr int TitleTop = 2;

    explicit ChartControl(QWidget *parent = nullptr);
    ~ChartControl() override;

    // --- the value table ---
    // A new table of series x points zeros with empty legends; the current
    // series becomes 0 and the value axis scales itself again.
    void openData(int series, int points);
    // Ends the filling and draws the chart.
    void closeData();
    bool dataOpen() const { return m_open; }
    int seriesCount() const { return m_table.seriesCount(); }
    int pointCount() const { return m_table.pointCount(); }
    const ChartValueTable &values() const { return m_table; }

    void setCurrentSeries(int series);
    int currentSeries() const { return m_currentSeries; }
    // Point `point` of the current series.
    void setValue(int point, double value);
    double value(int point) const;
    double value(int series, int point) const;
    void setSeriesLegend(int series, const QString &text);
    QString seriesLegend(int series) const;
    void setPointLegend(int point, const QString &text);
    QString pointLegend(int point) const;

    // --- presentation ---
    void setTitle(int position, const QString &text);
    QString title(int position) const { return m_titles.value(position); }
    // The upper end of the value axis (axis 0); a new table scales itself again.
    void setAxisMaximum(int axis, double maximum);
    double axisMaximum(int axis) const;
    // Each point's value written on it.
    void setPointLabels(bool on);
    bool pointLabels() const { return m_pointLabels; }
    void setChartType(ChartType type);
    ChartType chartType() const { return m_type; }
    static QString chartTypeName(ChartType type);

    // The drawn chart (tests, printing).
    QChart *chart() const { return m_chart; }
    QChartView *chartView() const { return m_view; }
    QMenu *typeMenu() const { return m_typeMenu; }

signals:
    // The chart was drawn again from the value table.
    void drawn();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void checkSeries(int series) const;
    void checkPoint(int point) const;
    void draw();
    void drawPie();
    void applyTitles();
    QStringList categories() const;

    ChartValueTable m_table;
    QMap<int, QString> m_titles;
    int m_currentSeries = 0;
    bool m_open = false;
    bool m_pointLabels = false;
    bool m_axisMaximumSet = false;
    double m_axisMaximum = 0.0;
    ChartType m_type = ChartType::Bar;
    QChart *m_chart;
    QChartView *m_view;
    QMenu *m_typeMenu;
};

} // namespace omb
