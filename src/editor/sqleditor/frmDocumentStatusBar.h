#pragma once
#include <QList>
#include <QStatusBar>

class QLabel;

// The ten panels of the SQL editor's status bar, addressed by 1-based index:
// cursor line and column, the current run's progress and timings, and the
// Caps Lock and Insert states.
//
// Each panel has a fixed width, so a new text needs no new layout. When the bar
// is too narrow for all of them, the least needed panels are hidden (Caps Lock
// and Insert first, then the timings), and at the last the progress panel
// shrinks and elides its text; panels never overlap. A panel keeps its text
// while hidden.
class frmDocumentStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int PanelCount = 10;

    explicit frmDocumentStatusBar(QWidget *parent = nullptr);

    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    QString panelToolTip(int index) const;
    QLabel *panel(int index) const;
    // Paints the bar now, so progress shows while a statement runs.
    void repaintNow();
    // The Insert panel shows its text in insert mode and greys it out in overtype.
    void setInsertMode(bool on);

    // Room for line, column and a shrunk progress panel: the bar never holds
    // the editor wider than that.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Shows, hides and sizes the panels for the bar's width.
    void fitPanels();
    int panelSpacing() const;

    QList<QLabel *> m_panels;
    QList<int> m_widths;
    int m_progressMinimum = 0;
};
