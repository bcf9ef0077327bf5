#pragma once
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoRecordset.h>

#include <QObject>
#include <QVariant>

#include <exception>
#include <memory>
#include <vector>

class Progress;
class ResultCursor;

// Runs one parameterised target statement once for every row of a source: the
// values of each source row go into the target's parameters (parameter i from
// the source field Mapping(i), the i-th field unless changed), the target runs,
// and the owner hears of every row through Exec, whose stop flag ends the run
// after that row. Rows read, records affected and failed rows are counted, and
// a log of bounded size keeps rows (every row, or the failed ones).
//
// The source is read forward through a ResultCursor. After a stop, the next Run
// goes on with the row after a row that succeeded, and runs a row that failed
// again (the owner stopped there to let the user fix what made it fail), so no
// row is ever written twice by a pause.
//
// One thread: after every row the engine lets the event loop run, so the
// owner's Pause and option changes act between rows. A Run started while one
// is running does nothing; the owner must not destroy the engine while Run has
// not returned (running() tells).
class DrivenQuery : public QObject
{
    Q_OBJECT
public:
    explicit DrivenQuery(QObject *parent = nullptr);
    ~DrivenQuery() override;

    // The source, read from its current row on.
    void setRs(const AdoRecordsetPtr &rs);
    AdoRecordsetPtr rs() const;
    const std::shared_ptr<ResultCursor> &cursor() const { return m_cursor; }

    // Keeps the target, derives its parameters and binds parameter i to field i.
    void setCommand(const AdoCommandPtr &command);
    AdoCommandPtr Command() const { return m_command; }
    qint32 ParmCount() const { return m_parmCount; }
    qint16 Mapping(qint16 index) const;
    void setMapping(qint16 index, qint16 fieldNumber);

    bool Logall = false;
    bool LogErrors = false;

    // Log of at most Loglimit entries, numbered from 1; 0 or less: no log.
    qint32 Loglimit() const { return m_logLimit; }
    void setLoglimit(qint32 limit);
    qint32 LogCount() const { return m_logCount; }
    void ClearLog() { m_logCount = 0; }
    qint32 LogRecordNumber(qint32 entry) const;
    qint32 LogRecordsAffected(qint32 entry) const;
    QString LogError(qint32 entry) const;
    QVariant LogParmValue(qint32 entry, qint16 parameter) const;
    // Appends an entry for the row being processed.
    void MakeLogEntry();

    // Rows taken from the source (a row run again is not counted again).
    qint32 RecordsRead() const { return m_nrec; }
    // Records affected by all successful executions.
    qint32 Taff() const { return m_taff; }
    // Executions that failed.
    qint32 TotalErrors() const { return m_nerr; }
    // Records affected by the last execution.
    qint32 RecordsAffected() const { return m_recordsAffected; }

    // Processes one row: the row that failed and stopped the last run, else the
    // next source row. True after a successful execution.
    bool Step();
    // Processes rows until the source's end, maxRecs rows or a stop request.
    // Failures of the source itself (it cannot be read on) reach the caller.
    void Run(qint32 maxRecs);
    // Nothing is left to run: the source is read to its end and no failed row waits.
    bool atEnd() const;
    // A row that failed waits to be run again.
    bool retryPending() const { return m_retryPending; }
    bool running() const { return m_running; }
    // Why the last row failed, when the provider did not say.
    QString lastFailure() const { return m_failure; }
    // Run stopped at a row because the owner asked for it.
    bool stopped() const { return m_stopAfterRow; }

    // The text of a failure: a numbered error's description, else what() says.
    static QString describe(const std::exception &e);

    // Optional: told the rows read against the source's row count after every
    // row; cancelled() stops the run after that row as Exec's stop flag does.
    void setProgress(Progress *progress) { m_progress = progress; }

signals:
    // After every row; errors: the row failed. Setting *stopFlag stops Run after it.
    void Exec(bool errors, bool *stopFlag);
    // The log is full and an entry is to be made: it is emptied right after.
    void PurgeLog();

private:
    class RowCopy;
    struct LogEntry
    {
        qint32 recordNumber = 0;
        qint32 recordsAffected = 0;
        QString error;
        QList<QVariant> values;
    };
    bool takeNextRow();
    void execute();
    QString errorText() const;
    bool finishRow(bool failed);

    AdoCommandPtr m_command;
    std::shared_ptr<ResultCursor> m_cursor;
    qint32 m_parmCount = 0;
    std::vector<qint16> m_mapping;
    // The values of the row being processed, by field ordinal; a value that
    // could not be read holds its failure in m_rowFailure.
    QList<QVariant> m_row;
    QString m_rowFailure;
    bool m_retryPending = false;
    bool m_rowCounted = false;
    QString m_failure; // the failure of the row being processed, when not the provider's
    qint32 m_recordsAffected = 0;
    qint32 m_taff = 0;
    qint32 m_nerr = 0;
    qint32 m_nrec = 0;
    qint32 m_logLimit = 0;
    qint32 m_logCount = 0;
    std::vector<LogEntry> m_log;
    bool m_stopAfterRow = false;
    bool m_running = false;
    Progress *m_progress = nullptr;
};
