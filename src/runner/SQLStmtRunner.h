#pragma once
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <memory>
#include <vector>

class IBrowse3dSetup;
class IDataWindow;
class IParameterDialog;
class IProcedureStatus;
class ResultCursor;

// One run of one SQL statement or stored-procedure call over an ADO connection.
// The starter creates a runner (create()), connects to its events and calls one
// entry point. The runner classifies the text, prepares a command, lets the user
// bind parameter values in the parameter dialog, executes, and hands a row result
// to a new result window, the export wizard, the cross-tab setup or the page
// wizard. Every event is raised synchronously; a run that waits for a dialog goes
// on only inside that dialog's event.
//
// A run ends with exactly one of RunComplete, StatementError or RunCanceled (the
// parameter dialog was cancelled or closed); the hand-offs end with HandedOff
// (their window shown), StatementError or RunCanceled.
//
// The runner keeps itself alive while one of its members runs, so a handler may
// drop its reference in the middle of a run. That, and the references the result
// window and the dialogs hold, need a runner made by create().
class SQLStmtRunner : public QObject, public std::enable_shared_from_this<SQLStmtRunner>
{
    Q_OBJECT
public:
    SQLStmtRunner();
    ~SQLStmtRunner() override;
    static std::shared_ptr<SQLStmtRunner> create() { return std::make_shared<SQLStmtRunner>(); }

    // Statement kinds held in StmtType.
    enum Kind : qint32 {
        KindUnset = 0,
        KindCall = 1,
        KindQuery = 2,
        KindInsert = 3,
        KindUpdate = 4,
        KindDelete = 5,
        KindOther = 6
    };

    // The classification key: the first four characters of the statement after
    // its leading blanks and comments, trimmed and upper-cased.
    static QString statementKey(const QString &sql);
    // The kind of a key as RunStatement takes it; "400" (a host command) gives 0.
    static qint32 kindForKey(const QString &key);
    // The statement without the blanks and comments that lead it.
    static QString stripLeading(const QString &sql);
    // A procedure or schema name for generated DB2 SQL: an ordinary identifier as
    // it stands, anything else as a delimited identifier.
    static QString db2Name(const QString &name);

    // --- public fields
    AdoCommandPtr CmdParms;
    AdoCommandPtr proccmd;
    QPointer<QObject> Caller; // the window that started the run; the runner never uses it
    double mvarRowSize = 0;
    qint32 StmtType = 0;
    bool StmtError = false;
    AdoCommandPtr CMD1;
    qint32 RecordsEffected = 0;
    AdoRecordsetPtr FieldParms;
    AdoConnectionPtr MyCon;
    AdoRecordsetPtr rs;

    // The windows of the run; null once they are gone.
    IProcedureStatus *ProcStatus() const;
    IDataWindow *mDw() const;
    IParameterDialog *fbParms() const;
    IBrowse3dSetup *bsup() const;
    // The result window's closing cuts its link: mDw becomes empty.
    void releaseDataWindow();
    // The same, from a window that closes: only when it is the one mDw names.
    // A call's result sets after the one the window showed open then, past
    // the rows it left unread.
    void releaseDataWindow(QObject *window);
    // The reader of the run's row result, handed to the result window; null
    // before a result is open and for statements that return no rows.
    std::shared_ptr<ResultCursor> cursor() const { return m_cursor; }
    // Rows of the result remain to be read.
    bool MoreRows() const;
    // The result windows the statement's results opened so far (a procedure
    // may return several result sets, each in a window of its own: the next
    // one opens once the rows of the one before it have been read, or its
    // window closed).
    qint32 ResultSetsShown() const { return m_resultSets; }
    // The rows read of the result so far (the cursor's count); 0 before a
    // result is open and for statements that return no rows.
    qint32 TotalRecords() const;
    // The records of each result set as read so far, for the run's log: the
    // first result's count alone where the statement returned one result
    // (TotalRecords), else every result's count, joined by ", ", each
    // followed by "..." while rows of it remain to be read.
    QString RecordsText() const;
    // Reads the rest of the result set a call's results wait behind, in its
    // window, as Fetch Remaining Records does there (its progress and Cancel
    // Fetch); the next result set's window opens when its end is reached. Does
    // nothing where no result set waits behind an open window.
    void readOnToNextResult();

    // --- public members
    void Kill();
    void RunProcedureOld(const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn, bool showdw);
    void RunProcedure(const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn, bool showdw,
        const QString &RoutineName);
    void RunStatement(const QString &SQLStatement, const AdoConnectionPtr &Conn, bool showdw);
    void ExportStatement(const QString &SQLStatement, const AdoConnectionPtr &Conn);
    void FetchMore();
    void setStatementType(const QString &vData) { mvarStatementType = vData; }
    QString StatementType() const { return QString::number(StmtType); }
    void setStatementText(const QString &vData) { mvarStatementText = vData; }
    QString StatementText() const { return mvarStatementText; }
    QString TimeRefresh() const;
    QString TimeExecute() const;
    QString TimeRender() const;
    QString RenderPerSecond() const;
    QString LastRenderPerSecond() const;
    QString TimeFetch() const;
    QString TimeTotal() const;
    QString TimeLastRender() const;
    QString RowSize() const;
    QString RPS() const;
    QString EffectPerSecond() const;
    QString CurrentRecordCount() const;
    void Run3dBrowse(const QString &SQLStatement, const AdoConnectionPtr &Conn);
    void MakeAspPage(const QString &SQLStatement, const AdoConnectionPtr &Conn);

    // Rows a result's recordset reads at a time: the option's, else 250.
    static long recordsetCacheSize();

    // Seconds on a monotonic clock (not the time of day, which jumps at midnight
    // and with clock changes), the clock all timings are read from.
    static double clockReading();

public slots:
    // The parameter dialog's events.
    void fbParms_ParamertsBound(const AdoRecordsetPtr &rs);
    void fbParms_ParametersCanceled();
    // The cross-tab setup dialog's events.
    void bsup_BrowseConfigured();
    void bsup_BrowseCanceled();

signals:
    void StatementHasParms(qint32 Nparms);
    void StatementPrep();
    void StatementExecute();
    void ParametersRefresh();
    void OpenComplete();
    void FirstFetchComplete();
    void RunComplete();
    void FetchMoreComplete();
    void StatementError(
        const QString &Operation, const QString &Description, const QString &SQLState, const QVariant &NativeError);
    // A step of the run succeeded with information: one event per diagnostic
    // the driver gave with it (a warning such as SQL0466, result sets not
    // returned, or a server notice), before the run's next event. The run goes on.
    void StatementWarning(
        const QString &Operation, const QString &Description, const QString &SQLState, const QVariant &NativeError);
    // The user cancelled or closed the parameter dialog: the run is over.
    void RunCanceled();
    // A hand-off opened its result and gave it to the export wizard, the cross-tab
    // setup or the page wizard (or found that window missing): the starter's part
    // of the run is over, though no RunComplete follows.
    void HandedOff();

private:
    // Shared by the statement, procedure and hand-off runs.
    static QString catalogSeparator();
    static void pumpEvents();
    static QString describe(const std::exception &e);

    QString beginProcedureRun(
        const QString &procname, const QString &proclib, const AdoConnectionPtr &Conn, bool showdw);
    enum class HandOff { Export, Browse, AspPage };
    struct ErrorInfo
    {
        QString description;
        QString sqlState;
        QVariant nativeError;
    };

    std::shared_ptr<SQLStmtRunner> keepAlive();
    void CheckUniqueFieldNames();
    void RunExport();
    void ExecuteAndShow();
    void executeProcedureCall();
    void completeRun();
    void executionFailed(const QString &pendingDescription);
    void preparationFailed(const QString &pendingDescription, bool fromDiscovery);
    void RunBrowseSetup();
    void RunAspWizard();
    bool openForHandOff();
    // A query, or a procedure call the user agrees to now (for the window
    // that lists its result's columns); a refusal ends the run with RunCanceled.
    bool procedureCallAllowed(HandOff which);
    void prepareHandOff(const QString &SQLStatement, const AdoConnectionPtr &Conn, HandOff which);
    // A new parameter dialog reporting to this runner; fails the run when none is registered.
    IParameterDialog *makeParameterDialog();
    void openParameterDialog(const AdoCommandPtr &cmd, bool setCaller);
    void runHostCommand(const QString &command);
    void refreshJobLog();
    ErrorInfo firstConnectionError() const;
    // The connection's diagnostics of the step that just succeeded, raised as
    // StatementWarning and kept for the status window; the collection is then
    // cleared, so that they are never taken for a later step's.
    void reportWarnings(const QString &operation);
    void writeBackParameters();
    // Opens a result window for each further result of the statement that
    // the driver has reached: past the last one shown only once its rows
    // have all been read (the driver gives a statement's results in order),
    // or when its window has closed, which gives its unread rows up. The last
    // one shown is watched for its end.
    void showFollowingResults();
    // Result sets may come after the last one reached: the procedure the
    // catalog names declares more, or nothing says how many it returns.
    bool resultSetsMayFollow();
    // A call's result sets wait behind rows of the last one shown not yet read.
    bool resultSetsWaiting();
    // The window of the last result shown is still open (its closing cuts its link).
    bool lastWindowOpen() const { return m_lastWindow && m_lastWindow == m_dwObject; }
    // The most result sets the called procedure returns, as the host's catalog
    // says (AS/400 mode, a CALL of a procedure it names); -1 where it is not known.
    int declaredResultSets() const;
    // A result set shown in a window, for the status window's list and the log.
    void noteResultSet(const std::shared_ptr<ResultCursor> &cursor, IDataWindow *window);
    // The status window's list of result sets, as they stand now, and its
    // key that reads on to the next.
    void refreshResultSets();
    QStringList resultSetLines();
    // The first field name of a result used twice (case aside), else empty.
    static QString duplicateFieldName(const AdoRecordset &result);
    // The result is the driver's row of the values of the call's OUT and
    // INOUT parameters (bound from the dialog): its columns are those
    // parameters, in order, by name.
    bool isParameterRow(const AdoRecordset &result) const;
    // A call's first result that holds a column named like each of its OUT and
    // INOUT parameters: those values, by upper-case name, for the status window.
    void noteReturnedRow();
    static QVariant FieldValueForOutput(const AdoField &field);

    QString mvarStatementText;
    QString mvarStatementType;
    bool mvarShowDW = false;
    bool mvarParmsBound = false;
    bool mvarPendingExport = false;
    bool mvarPendingBrowse = false;
    bool mvarPendingAspPage = false;
    QString mvarDupFieldName;
    double mvarPrepStart = 0;
    double mvarPrepEnd = 0;
    double mvarExecStart = 0;
    double mvarExecEnd = 0;
    double mvarFetchStart = 0;
    double mvarFetchEnd = 0;
    double mvarRenderStart = 0;
    double mvarRenderEnd = 0;

    std::shared_ptr<ResultCursor> m_cursor;
    // The last result shown of the statement, and how many were shown.
    std::shared_ptr<ResultCursor> m_lastCursor;
    QPointer<QObject> m_lastWindow;
    // declaredResultSets() once asked; -2 before.
    int m_declaredResultSets = -2;
    qint32 m_resultSets = 0;
    // Each result set shown, in order: its reader while a window has it, and
    // what was last known of it.
    struct ShownResult
    {
        std::weak_ptr<ResultCursor> cursor;
        qint32 number = 0; // the statement's result it is, from 1
        qint64 read = 0;
        qint64 total = -1; // every row counted; -1 not yet known
        bool more = false;
        QPointer<QObject> window;
        bool closed = false; // its window has closed
    };
    std::vector<ShownResult> m_shown;
    // The window of the first result set, which learns its number once a second one opens.
    IDataWindow *m_firstWindow = nullptr;
    QPointer<QObject> m_firstWindowObject;
    // The status window of a call, kept for its list of result sets after
    // ProcStatus is released.
    IProcedureStatus *m_statusWindow = nullptr;
    QPointer<QObject> m_statusWindowObject;
    // The warnings of the execution, as "SQLSTATE: text", for the status window.
    QStringList m_executionWarnings;
    QHash<QString, QVariant> m_returnedRow;
    IDataWindow *m_dw = nullptr;
    QPointer<QObject> m_dwObject;
    IParameterDialog *m_fbParms = nullptr;
    QPointer<QObject> m_fbParmsObject;
    IBrowse3dSetup *m_bsup = nullptr;
    QPointer<QObject> m_bsupObject;
    IProcedureStatus *m_procStatus = nullptr;
    QPointer<QObject> m_procStatusObject;
};
