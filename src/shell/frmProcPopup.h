#pragma once
#include <QDialog>

class QRadioButton;

// Asks, before a stored procedure is tested, whether the test returns the
// procedure's parameters or a result set. The answer is kept for the run and stored.
class frmProcPopup : public QDialog
{
    Q_OBJECT
public:
    explicit frmProcPopup(QWidget *parent = nullptr);
    // Shows the popup modally; returns the chosen mode (true: result set).
    static bool ask(QWidget *parent = nullptr);

protected:
    void done(int result) override;

private:
    QRadioButton *m_parms;
    QRadioButton *m_resultSet;
};
