#pragma once
#include <QList>
#include <QStatusBar>

class QLabel;

// The ten panels of the SQL editor's status bar, addressed by 1-based index:
// cursor line and column, the current run's progress and timings, and the
// Caps Lock and Insert states.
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

private:
    QList<QLabel *> m_panels;
};
