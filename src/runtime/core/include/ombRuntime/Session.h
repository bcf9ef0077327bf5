#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class AdoConnection;
class AdoRecordset;
class odbccon;
class odbcenv;

// The option values many windows read, loaded from the settings store at
// start-up and changed by the options dialog. Colours are Windows colour values.
struct OMB_RUNTIME_EXPORT SessionOptions
{
    qint32 QueryTimeLimitSecs = 0;
    qint16 RecordsetCacheSize = 0;
    qint16 SkipCharCount = 0;
    bool ProcReturnsResultSet = false;
    bool ReportToPdfFlag = false;
    quint32 RowColor1 = 0;
    quint32 RowColor2 = 0;
    quint32 DetailForeColor = 0;
    quint32 FixedForeColor = 0;
    quint32 FixedBackColor = 0;
    quint32 TotalRowForeColor = 0;
    quint32 TotalRowBackColor = 0;
    qint32 GridLinesFixedStyle = 0;
    qint32 GridLinesStyle = 0;
    quint32 DiagramTableFill = 0, DiagramTableFont = 0;
    quint32 DiagramPFFill = 0, DiagramPFFont = 0;
    quint32 DiagramLFFill = 0, DiagramLFFont = 0;
    quint32 DiagramViewFill = 0, DiagramViewFont = 0;
    quint32 DiagramNTEFill = 0, DiagramNTEFont = 0;
    quint32 DiagramJoinFill = 0, DiagramJoinFont = 0;
};

// What the user typed at logon, held in memory only: the password is never stored.
struct OMB_RUNTIME_EXPORT SessionLogon
{
    QString ConnectString;
    QString LogonDsn;
    QString LogonUser;
    QString LogonPassword;
};

// The identity of the host job that serves the main connection (AS/400 mode).
struct OMB_RUNTIME_EXPORT HostJob
{
    QString HostJobName;
    QString HostJobUser;
    QString HostJobNumber;
    // "number/user/name", as the host writes a qualified job.
    QString HostJobString;
};

// Values remembered between uses of a window for the rest of the run, so that
// a dialog opened again offers what was chosen last.
struct OMB_RUNTIME_EXPORT SessionRecall
{
    // 0 not yet known, 1 the provider derives parameters, 2 it does not.
    qint32 ParmRefreshSupport = 0;
    bool JobLogViewerOpen = false;
    QString LastMemberName;
    QString LastLibraryName;
    QString LastMemberFile;
    QString LastExportFile;
    QString LastExportTable;
    qint32 LastExportType = 0;
    QStringList QuickPickTables;
    bool QuickPickIncludeAlias = false;
    bool AdoSchemasLoaded = false;
    // The values bound in the most recent parameter dialog.
    std::shared_ptr<AdoRecordset> LastBoundParms;
};

// Diagram box dimensions in twips, set once at start-up.
struct OMB_RUNTIME_EXPORT DiagramDimensions
{
    int MinBoxHeight = 0;
    int MinBoxWidth = 0;
    int BoxHeaderHeight = 0;
    int BoxFieldHeight = 0;
    int BoxFieldOffset = 0;
    int BoxCharWidth = 0;

    // The dimensions every diagram is drawn with.
    void InitDimensions()
    {
        MinBoxHeight = 600;
        MinBoxWidth = 2000;
        BoxHeaderHeight = 600;
        BoxFieldHeight = 300;
        BoxFieldOffset = 50;
        BoxCharWidth = 112;
    }
};

// The state that lives for the whole run of the program: the connections, the
// mode, the identity of the server and of its host job, and the option values.
// Model code reads it; the shell's windows change it. One thread owns it all.
//
// instance() is the session the program runs with; a test installs one of its
// own (install) and puts the previous one back when it ends.
class OMB_RUNTIME_EXPORT Session : public QObject
{
    Q_OBJECT
public:
    Session();
    ~Session() override;

    static Session &instance();
    // Makes session the current one and returns the one it replaces; nullptr
    // puts the program-wide session back.
    static Session *install(Session *session);

    // --- Connections
    std::shared_ptr<AdoConnection> MainConnection() const { return m_mainConnection; }
    std::shared_ptr<AdoConnection> LocalConnection() const { return m_localConnection; }
    std::shared_ptr<odbcenv> OdbcEnvironment() const { return m_odbcEnvironment; }
    std::shared_ptr<odbccon> MainOdbcConnection() const { return m_mainOdbcConnection; }
    void setMainConnection(std::shared_ptr<AdoConnection> connection);
    void setLocalConnection(std::shared_ptr<AdoConnection> connection);
    void setOdbcConnection(std::shared_ptr<odbcenv> environment, std::shared_ptr<odbccon> connection);

    // --- Mode and server identity
    bool AS400SpecificMode() const { return m_as400Mode; }
    void setAS400SpecificMode(bool on);
    QString ServerName() const { return m_serverName; }
    QString DbmsVersion() const { return m_dbmsVersion; }
    // The separator between a library and a table name in catalog SQL ("." by default).
    QString CatalogSeparator() const { return m_catalogSeparator; }
    void setServer(const QString &serverName, const QString &dbmsVersion);
    void setCatalogSeparator(const QString &separator);
    const HostJob &job() const { return m_job; }
    void setJob(const HostJob &job);

    // --- Logon data (memory only)
    const SessionLogon &logon() const { return m_logon; }
    void setLogon(const SessionLogon &logon) { m_logon = logon; }

    // --- Options
    const SessionOptions &options() const { return m_options; }
    void setOptions(const SessionOptions &options);

    // --- Recall values and diagram dimensions (no change signals)
    SessionRecall &recall() { return m_recall; }
    const SessionRecall &recall() const { return m_recall; }
    DiagramDimensions &dimensions() { return m_dimensions; }
    const DiagramDimensions &dimensions() const { return m_dimensions; }

signals:
    void connectionChanged();
    void modeChanged();
    void serverChanged();
    void optionsChanged();

private:
    std::shared_ptr<AdoConnection> m_mainConnection;
    std::shared_ptr<AdoConnection> m_localConnection;
    std::shared_ptr<odbcenv> m_odbcEnvironment;
    std::shared_ptr<odbccon> m_mainOdbcConnection;
    bool m_as400Mode = false;
    QString m_serverName;
    QString m_dbmsVersion;
    QString m_catalogSeparator = QStringLiteral(".");
    HostJob m_job;
    SessionLogon m_logon;
    SessionOptions m_options;
    SessionRecall m_recall;
    DiagramDimensions m_dimensions;
};
