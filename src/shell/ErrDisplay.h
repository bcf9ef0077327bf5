#pragma once
#include <QDialog>
#include <QVariant>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The one window in which the workbench reports failed operations and rejected
// input without stopping the user. Every report overwrites the previous one; the
// caller goes on at once since the window is never modal.
class ErrDisplay : public QDialog
{
    Q_OBJECT
public:
    static ErrDisplay *instance();
    // Shows a report; never raises. An error report never blocks. A report whose
    // operation is "Information..." or "Information" is a notice, not an error:
    // it goes to an information box the user acknowledges, and the error window
    // keeps what it shows.
    static void ErrDisp(
        const QString &operation, const QString &description, const QVariant &sqlState, const QVariant &nativeError);
    // Unloads the window (the frame's close); the next report creates it again.
    static void unload();
    static bool exists();

protected:
    void changeEvent(QEvent *event) override;

private:
    explicit ErrDisplay(QWidget *parent = nullptr);
    void show(
        const QString &operation, const QString &description, const QVariant &sqlState, const QVariant &nativeError);

    QLineEdit *m_operation;
    QLineEdit *m_sqlState;
    QLineEdit *m_nativeError;
    QPlainTextEdit *m_description;
    QPushButton *m_close;
};
