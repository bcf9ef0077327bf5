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
    // Logs on without the dialog with the data source, user and password given
    // (a demo or a script on a machine without a screen), with the stored
    // options; true when connected. A user is the host profile in capitals in
    // AS/400 mode.
    static bool logOnWith(const QString &dsn, const QString &user, const QString &password);
    // The same from OMBRIX_LOGON_DSN, OMBRIX_LOGON_USER and OMBRIX_LOGON_PASSWORD,
    // when OMBRIX_LOGON_AUTO is "1"; false (nothing tried) otherwise.
    static bool logOnFromEnvironment();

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
