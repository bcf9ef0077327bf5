#pragma once
#include <QColor>
#include <QPointer>
#include <QWidget>

class QTabWidget;
class QTextEdit;
class WYKJobLog;
namespace omb {
class FlexGrid;
}

// "Job Log Viewer": the mirrored job log of the program's server job in a grid,
// growing as new messages arrive, with a message's help text on a second tab.
// Constructing it is the window's load; a new one is made for every use.
class myJobLog : public QWidget
{
    Q_OBJECT
public:
    explicit myJobLog(QWidget *parent = nullptr);
    ~myJobLog() override;

    // The frame the window belongs to; cleared when the window unloads.
    QPointer<QWidget> Parent;
    // The job log whose new messages the window shows.
    WYKJobLog *jobLog() const { return m_jobLog; }
    void setMyJobLog(WYKJobLog *log);

    omb::FlexGrid *grid() const { return m_grid; }
    QString helpText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addMessageRow();
    void enterCell();
    void restoreCell();
    void showHelp(int row);
    void onDoubleClick();
    void onTabChanged(int index);
    void unload();

    QTabWidget *m_tabs = nullptr;
    omb::FlexGrid *m_grid = nullptr;
    QTextEdit *m_help = nullptr;
    WYKJobLog *m_jobLog = nullptr;
    QMetaObject::Connection m_newMessage;
    // The highlighted cell and the colours it had before.
    int m_hiRow = -1;
    int m_hiCol = -1;
    QVariant m_savedBack;
    QVariant m_savedFore;
    int m_shownTab = 0;
    bool m_loaded = false;
    bool m_unloaded = false;
};
