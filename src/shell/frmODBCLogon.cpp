/*
 * Shows the logon dialog and connects through it, or logs on without it from given values or
 * environment variables. The constructor fills the data source list from the ODBC driver manager,
 * then restores the last data source, user and options from the startup settings. Every path runs
 * setLogon, which puts data source, user, password and connect string into the session, and then
 * the connector. The data source and user are stored for the next logon only after the connector
 * reports success; OK stores the options before it tries.
 */
#include "frmODBCLogon.h"
#include "LogonFailure.h"

#include "DatabaseConnection.h"
#include "SharedMenus.h"
#include <ombRuntime/OdbcConnectionString.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <sql.h>
#include <sqlext.h>

#include <limits>

namespace {
// Empty until setConnector is called; while empty, OK and logOnWith connect with
// Ombrix40MainMod::ConnectToDatabase. One value serves every dialog and both static logons.
std::function<bool()> g_connector;

// User profiles on the host are not case sensitive: a user typed in lower case
// is the host's profile in capitals (the stand-in, like some drivers, does not
// fold it itself). Other sources compare the name as it is (PostgreSQL's role
// "shop" is not "SHOP"), so outside AS/400 mode the user keeps its case, in the
// logon and in the name kept for the next one.
QString hostProfile(const QString &user)
{
    // Example in AS/400 mode: " joe " becomes "JOE"; outside it the text comes back untouched,
    // spaces included.
    return Session::instance().AS400SpecificMode() ? user.trimmed().toUpper() : user;
}

// The user offered at the next logon.
void storeLastUser(const QString &user)
{
    SaveStartupSetting(QStringLiteral("AS400DefaultU"), hostProfile(user.trimmed()));
}

} // namespace

void frmODBCLogon::setConnector(std::function<bool()> connector)
{
    g_connector = std::move(connector);
}

// No close button in the title bar, so the dialog is left through OK, Cancel or Escape, and only a
// successful OK sets LoginSuccess.
frmODBCLogon::frmODBCLogon(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    auto *values = new QGroupBox(tr("Connection Values"));
    m_dsnList = new QComboBox;
    m_noSource = new QLabel(LogonFailure::noDataSourceHint());
    m_uid = new QLineEdit;
    m_pwd = new QLineEdit;
    auto *options = new QGroupBox(tr("AS/400 Options"));
    m_usePrivate = new QCheckBox(tr("Use Private Copy"));
    m_messageDebug = new QCheckBox(tr("Message Debug"));
    m_autoCommit = new QCheckBox(tr("Use Autocommit?"));
    m_queryTimeLimit = new QLineEdit(QStringLiteral("*Nomax"));
    m_ok = new QPushButton(tr("&OK"));
    m_cancel = new QPushButton(tr("Cancel"));

    setObjectName(QStringLiteral("frmODBCLogon"));
    values->setObjectName(QStringLiteral("fraStep3_0"));
    m_dsnList->setObjectName(QStringLiteral("cboDSNList"));
    m_noSource->setObjectName(QStringLiteral("lblNoDataSource"));
    m_uid->setObjectName(QStringLiteral("txtUID"));
    m_pwd->setObjectName(QStringLiteral("txtPWD"));
    options->setObjectName(QStringLiteral("Frame3"));
    m_usePrivate->setObjectName(QStringLiteral("cbUsePrivateQAQQINI"));
    m_messageDebug->setObjectName(QStringLiteral("cbQAQQINIMessageDebug"));
    m_autoCommit->setObjectName(QStringLiteral("cbAutoCommit"));
    m_queryTimeLimit->setObjectName(QStringLiteral("txtQueryTimeLimit"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *form = new QFormLayout;
    form->addRow(tr("&DSN:"), m_dsnList);
    form->addRow(tr("&UID:"), m_uid);
    form->addRow(tr("&Password:"), m_pwd);
    auto *optLayout = new QFormLayout(options);
    optLayout->addRow(m_usePrivate);
    optLayout->addRow(m_messageDebug);
    optLayout->addRow(m_autoCommit);
    optLayout->addRow(tr("Query Time Limit"), m_queryTimeLimit);
    auto *valuesLayout = new QVBoxLayout(values);
    valuesLayout->addLayout(form);
    valuesLayout->addWidget(m_noSource);
    valuesLayout->addWidget(options);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(values);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &frmODBCLogon::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        LoginSuccess = false;
        reject();
    });

    setWindowTitle(tr("Ombrix Login"));
    m_pwd->setEchoMode(QLineEdit::Password);
    m_noSource->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_noSource->setVisible(false);
    m_autoCommit->setChecked(true);
    // The query options file is the host job's; autocommit and the time limit
    // act on every connection.
    SharedMenus::requireHost(m_usePrivate);
    SharedMenus::requireHost(m_messageDebug);
    m_ok->setDefault(true);
    LoginSuccess = false;
    // The list must be filled before SetupScreenFromRegistry, which selects the stored data source
    // by its text; restoring first would find nothing to select.
    GetDSNsAndDrivers();
    SetupScreenFromRegistry();
    // Keeps a selection whenever any data source exists, so OK sends a DSN pair; with an empty
    // list the index stays -1 and setLogon leaves the DSN out.
    if (m_dsnList->currentIndex() < 0 && m_dsnList->count() > 0)
        m_dsnList->setCurrentIndex(0);
}

QStringList frmODBCLogon::dataSourceNames()
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The driver manager needs the ODBC version set on the environment before SQLDataSources may
    // be called on it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR name[1024];
    SQLCHAR description[1024];
    SQLSMALLINT nameLen = 0, descLen = 0;
    // The first call asks for the first entry, every later call for the next, until SQL_NO_DATA or
    // an error ends the loop.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN rc
            = SQLDataSources(env, direction, name, sizeof name, &nameLen, description, sizeof description, &descLen);
        if (!SQL_SUCCEEDED(rc))
            break;
        // A name longer than the buffer arrives truncated while nameLen reports its full length,
        // so the length is clamped to the 1023 bytes before the terminator.
        const QString n
            = QString::fromUtf8(reinterpret_cast<const char *>(name), std::min<int>(nameLen, int(sizeof name) - 1))
                  .trimmed();
        // A name defined both as a user and as a system data source is listed once; blank names
        // are dropped.
        if (!n.isEmpty() && !names.contains(n))
            names << n;
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    names.sort();
    return names;
}

void frmODBCLogon::GetDSNsAndDrivers()
{
    m_dsnList->clear();
    m_dsnList->addItems(dataSourceNames());
    if (m_dsnList->count() > 0)
        m_dsnList->setCurrentIndex(0);
    m_noSource->setVisible(m_dsnList->count() == 0);
}

void frmODBCLogon::SetupScreenFromRegistry()
{
    Session &session = Session::instance();
    SessionOptions options = session.options();
    QString dsn = GetStartupSetting(QStringLiteral("AS400Default"), QString());
    // Before the first logon the launcher may name the data source to offer.
    if (dsn.isEmpty())
        dsn = qEnvironmentVariable("OMBRIX_LOGON_DSN");
    m_uid->setText(hostProfile(GetStartupSetting(QStringLiteral("AS400DefaultU"), QString())));
    // Any stored level other than "AC", such as CS, RS or RR, clears the box.
    m_autoCommit->setChecked(
        GetStartupSetting(QStringLiteral("IsolationLevel"), QStringLiteral("AC")) == QLatin1String("AC"));
    // Read as a whole number of seconds: "90" shows "90" and sets 90; "0", "*Nomax" or any
    // non-integer text shows "*Nomax" with no limit; "-5" or a value past the qint32 range keeps
    // its text in the box but sets no limit in the session.
    const QString limit = GetStartupSetting(QStringLiteral("QueryTimeLimit"), 0);
    bool ok = false;
    const qint64 n = limit.toLongLong(&ok);
    if (!ok || n == 0) {
        m_queryTimeLimit->setText(QStringLiteral("*Nomax"));
        options.QueryTimeLimitSecs = 0;
    } else {
        m_queryTimeLimit->setText(limit);
        options.QueryTimeLimitSecs = n > 0 && n <= std::numeric_limits<qint32>::max() ? qint32(n) : 0;
    }
    session.setOptions(options);
    m_usePrivate->setChecked(
        GetStartupSetting(QStringLiteral("PrivateQAQQINI"), QStringLiteral("False")) == QLatin1String("True"));
    m_messageDebug->setChecked(
        GetStartupSetting(QStringLiteral("QAQQINIMessageDebug"), QStringLiteral("False")) == QLatin1String("True"));
    // Exact, case-sensitive match against the driver manager's names; a stored name no longer
    // defined leaves the first entry selected.
    const int index = m_dsnList->findText(dsn, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        m_dsnList->setCurrentIndex(index);
}

void frmODBCLogon::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_pwd->setFocus();
}

namespace {

void setLogon(const QString &dsn, bool haveDsn, const QString &user, const QString &password)
{
    Session &session = Session::instance();
    // Starts from the current session logon so fields not set here keep their values; without a
    // data source LogonDsn keeps its previous value while the connect string gets no DSN pair.
    SessionLogon logon = session.logon();
    QString dsnPart;
    if (haveDsn) {
        logon.LogonDsn = dsn;
        dsnPart = omb::odbcPair(QStringLiteral("DSN"), logon.LogonDsn);
    }
    logon.LogonUser = hostProfile(user);
    logon.LogonPassword = password;
    // Values are braced where needed, so a ';' in a password stays part of it.
    logon.ConnectString = dsnPart + omb::odbcPair(QStringLiteral("UID"), logon.LogonUser)
        + omb::odbcPair(QStringLiteral("PWD"), logon.LogonPassword);
    session.setLogon(logon);
}

} // namespace

bool frmODBCLogon::logOnWith(const QString &dsn, const QString &user, const QString &password)
{
    setLogon(dsn, !dsn.isEmpty(), user, password);
    const bool connected = g_connector ? g_connector() : Ombrix40MainMod::ConnectToDatabase();
    // Nothing is stored on failure, so the next dialog still offers the last data source and user
    // that worked; an empty dsn is stored as it is.
    if (connected) {
        SaveStartupSetting(QStringLiteral("AS400Default"), dsn);
        storeLastUser(user);
    }
    return connected;
}

bool frmODBCLogon::logOnFromEnvironment()
{
    if (qEnvironmentVariable("OMBRIX_LOGON_AUTO") != QLatin1String("1"))
        return false;
    return logOnWith(qEnvironmentVariable("OMBRIX_LOGON_DSN"), qEnvironmentVariable("OMBRIX_LOGON_USER"),
        qEnvironmentVariable("OMBRIX_LOGON_PASSWORD"));
}

void frmODBCLogon::okClicked()
{
    Session &session = Session::instance();
    // The logon goes into the session before the connector runs, since the connector takes no
    // arguments; currentIndex is -1 only when the list is empty.
    setLogon(m_dsnList->currentText(), m_dsnList->currentIndex() >= 0, m_uid->text(), m_pwd->text());
    // Example: box cleared with "RS" stored keeps "RS"; box cleared with "AC" stored saves "CS";
    // box checked always saves "AC".
    if (m_autoCommit->isChecked())
        SaveStartupSetting(QStringLiteral("IsolationLevel"), QStringLiteral("AC"));
    else if (GetStartupSetting(QStringLiteral("IsolationLevel"), QStringLiteral("AC")) == QLatin1String("AC"))
        // Cleared, autocommit gives way to commitment control: cursor stability
        // unless the options chose another level.
        SaveStartupSetting(QStringLiteral("IsolationLevel"), QStringLiteral("CS"));
    bool numeric = false;
    // "*Nomax" or other text fails to parse and means no limit (0); "90.6" rounds to 91; a
    // negative or out-of-range number also gives 0, so the stored value is always a whole number
    // that SetupScreenFromRegistry can read back.
    const double limit = m_queryTimeLimit->text().trimmed().toDouble(&numeric);
    SessionOptions options = session.options();
    if (numeric && limit >= 0 && limit <= std::numeric_limits<qint32>::max()) {
        options.QueryTimeLimitSecs = qint32(qRound64(limit));
        SaveStartupSetting(QStringLiteral("QueryTimeLimit"), options.QueryTimeLimitSecs);
    } else {
        options.QueryTimeLimitSecs = 0;
        SaveStartupSetting(QStringLiteral("QueryTimeLimit"), 0);
    }
    session.setOptions(options);
    // These options are saved before the connection is tried, so they persist even when it fails.
    SaveStartupSetting(QStringLiteral("PrivateQAQQINI"), m_usePrivate->isChecked());
    SaveStartupSetting(QStringLiteral("QAQQINIMessageDebug"), m_messageDebug->isChecked());

    const bool connected = g_connector ? g_connector() : Ombrix40MainMod::ConnectToDatabase();
    // On failure the dialog stays open with its values for another try.
    if (!connected)
        return;
    SaveStartupSetting(QStringLiteral("AS400Default"), m_dsnList->currentText());
    storeLastUser(m_uid->text());
    LoginSuccess = true;
    accept();
}
