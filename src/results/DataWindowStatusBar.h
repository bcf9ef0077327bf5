#pragma once
#include <QStatusBar>

class QLabel;

// The result window's status bar: four panels, "Panel1" to "Panel4", showing
// the grid's current row and column and the record count.
class DataWindowStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int PanelCount = 4;

    explicit DataWindowStatusBar(QWidget *parent = nullptr);

    // 1-based, as the panels are named.
    QLabel *panel(int index) const;
    QString panelText(int index) const;
    // The fourth panel is cleared.
    void showState(int row, int col, const QString &records);

private:
    QLabel *m_panels[PanelCount] = {};
};
