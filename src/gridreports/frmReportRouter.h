#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;

// "Report Router": where a catalog report goes. Loading sets ReportRoute to
// none; "&OK" stores the chosen position. "&Cancel", Esc and the close box
// leave it at none, so the report produces nothing.
class frmReportRouter : public QDialog
{
    Q_OBJECT
public:
    explicit frmReportRouter(QWidget *parent = nullptr);

    // Shows the router modally over the owner and returns ReportRoute as it left it.
    static qint16 choose(QWidget *owner = nullptr);

    void cmdOK_Click();

private:
    QComboBox *m_combo1;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
