#pragma once
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The logon: a data source from the driver manager's list, a user, a password
// and four connection options. It closes only on a successful connection or on Cancel.
class frmODBCLogon : public QDialog
{
    Q_OBJECT
public:
    explicit frmODBCLogon(QWidget *parent = nullptr);

    bool LoginSuccess = false;
    void GetDSNsAndDrivers();
    void SetupScreenFromRegistry();

    // The data source names the driver manager knows (user and system), sorted.
    static QStringList dataSourceNames();
    // How OK connects (ConnectToDatabase unless a test replaces it).
    static void setConnector(std::function<bool()> connector);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();

    QComboBox *m_dsnList;
    // Says how to define a data source while none is defined.
    QLabel *m_noSource;
    QLineEdit *m_uid;
    QLineEdit *m_pwd;
    QCheckBox *m_usePrivate;
    QCheckBox *m_messageDebug;
    QCheckBox *m_autoCommit;
    QLineEdit *m_queryTimeLimit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
