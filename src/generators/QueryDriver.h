#pragma once
#include <ombRuntime/AdoRecordset.h>

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class CodeEditor;
class DrivenQuery;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;

// "Driven Query": the user types a record source query and a target statement
// with parameter markers; Run executes the target once for every source row,
// binding field i of the row to parameter i. The status bar shows the state and
// the rows read, records written, failed rows and records per second; the error
// list the provider's messages; the log the rows the engine logged. Pause stops
// after the current row and Continue goes on with the next one (or runs again a
// row that failed and stopped the run).
//
// Both statements run on the main connection. The window stays responsive
// during a run; a second Run, or a Continue with nothing stopped, is refused,
// and closing during a run stops it after the current row and then closes.
class QueryDriver : public QWidget
{
    Q_OBJECT
public:
    // The rate panel's text: "##,###.0000", with no digit before the point below 1 (".5000").
    static QString rateText(double recordsPerSecond);
    explicit QueryDriver(QWidget *parent = nullptr);
    ~QueryDriver() override;

    // The shared Driven Query command: registered at start-up.
    static void registerWindow(QObject *owner = nullptr);
    // A new window, shown as a child of the frame.
    static QueryDriver *ShowDrivenQuery();

    void CBRunClick();
    void CBPauseClick();
    void CBContinueClick();

    QString panelText(int panel) const;
    DrivenQuery *engine() const { return m_qd.get(); }
    bool running() const { return m_running; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowStatus(const QString &s);
    void ShowErrors(const QString &fallback = QString());
    void ShowStats();
    void QD_Exec(bool errors, bool *stopFlag);
    void QD_PurgeLog();
    void runEngine();
    void finishRun();
    void dropRun();
    // The run ends before it started: status, nothing kept.
    void endRun(const QString &status);
    void updateButtons();
    void updateCounters();

    CodeEditor *m_TxQry;
    CodeEditor *m_TxCmd;
    QRadioButton *m_option[3];
    QCheckBox *m_Check1;
    QPushButton *m_CBRun;
    QPushButton *m_CBPause;
    QPushButton *m_CBContinue;
    QPlainTextEdit *m_Text1;
    QPlainTextEdit *m_txtLog;
    QStatusBar *m_sb1;
    QLabel *m_panels[5];

    std::unique_ptr<DrivenQuery> m_qd;
    AdoRecordsetPtr m_sourceRows;
    // Run time without the time spent paused, on the monotonic clock.
    QElapsedTimer m_runClock;
    qint64 m_runNanos = 0;
    bool m_pauseRequested = false;
    bool m_running = false;
    bool m_closeRequested = false;
};
