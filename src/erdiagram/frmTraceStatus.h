#pragma once
#include <QDialog>

class QLabel;

// "Infrence Status": the step and status lines of a running non-declared
// relation search, shown by the ER diagram window while the search runs.
class frmTraceStatus : public QDialog
{
    Q_OBJECT
public:
    explicit frmTraceStatus(QWidget *parent = nullptr);
    QLabel *Label1() const { return m_label1; }
    QLabel *Label2() const { return m_label2; }
    void setStep(const QString &text);
    void setStatus(const QString &text);

private:
    QLabel *m_label1;
    QLabel *m_label2;
};
