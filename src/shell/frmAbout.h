#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

// The program's title and version.
class frmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    // Shows the one about box inside the frame, bringing it forward when open.
    static frmAbout *showShared();
    void StartSysInfo();
    static QString versionText();

private:
    QLabel *m_title;
    QLabel *m_version;
    QLabel *m_description;
    QPushButton *m_ok;
    QPushButton *m_sysInfo;
};
