#pragma once
#include <QPointer>
#include <QWidget>

class QTableWidget;
class WYKJobLog;

// Collects the query optimizer's debug messages (CPI432E, CPI4321, CPI4323,
// CPI4329) as the job log object reads them from the server job's log, one
// row per message, while the window is open.
class frmQueryProfiler : public QWidget
{
    Q_OBJECT
public:
    explicit frmQueryProfiler(QWidget *parent = nullptr);

    void setJobLog(WYKJobLog *log);
    QTableWidget *grid() const { return m_fgSQLProfiler; }

    // The row's recommendation for a message ID; empty for other IDs.
    static bool recommendation(const QString &messageId, const QString &data, QString *text);

private:
    void onMessage(const QString &messageId, const QString &messageNumber, const QString &messageData);

    QTableWidget *m_fgSQLProfiler;
    QPointer<WYKJobLog> m_myJobLogMonitor;
};
