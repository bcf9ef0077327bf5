#pragma once
#include <QDialog>
#include <QPointer>

class DataWindow;
class QLabel;
class QPushButton;

// The small progress dialog of reading all remaining rows into a result window:
// the running count, the rate, and "&Cancel Fetch". It only ever sets the
// CancelFetch flag of the window it serves; the read itself stops there.
class frmFetchRemaining : public QDialog
{
    Q_OBJECT
public:
    explicit frmFetchRemaining(QWidget *parent = nullptr);

    // The window being filled; cleared by the read at its end and by closing the dialog.
    QPointer<DataWindow> Caller;

    // The count in "###,###,###" (0 shows nothing) and the rate in "#,##0.0000".
    void showCount(qint64 rows);
    void showRate(double rowsPerSecond);

    QLabel *Label2 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *Command1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void cancelCaller();
};
