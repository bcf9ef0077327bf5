#pragma once
#include <ombRuntime/Progress.h>

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;

// The small progress dialog of reading all remaining rows into a result window:
// the running count, the rate, and "&Cancel Fetch". It is the read's Progress:
// it shows the steps, and "&Cancel Fetch", its close box and Esc make
// cancelled() true; the read itself stops there.
class frmFetchRemaining : public QDialog, public Progress
{
    Q_OBJECT
public:
    explicit frmFetchRemaining(QWidget *parent = nullptr);

    // --- Progress
    // The first step is the count the read starts from; the rate counts the rows
    // read since then.
    void step(qint64 done, qint64 total) override;
    bool cancelled() const override { return m_cancelled; }

    // The count in "###,###,###" (0 shows nothing) and the rate in "#,##0.0000".
    void showCount(qint64 rows);
    void showRate(double rowsPerSecond);

    QLabel *countLabel() const { return m_label2; }
    QLabel *rateLabel() const { return m_label4; }
    QPushButton *cancelButton() const { return m_command1; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QLabel *m_label2 = nullptr;
    QLabel *m_label4 = nullptr;
    QPushButton *m_command1 = nullptr;
    bool m_cancelled = false;
    qint64 m_start = 0;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceRaise;
};
