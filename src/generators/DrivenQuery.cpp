/*
 * Drives the target statement row by row. takeNextRow pulls one source row through the cursor into
 * m_row by way of RowCopy. Step binds the mapped values to the parameters and execute runs the
 * command. finishRow then signals the owner, reports progress and decides whether the row waits to
 * be run again. m_row, m_rowCounted and m_retryPending carry a failed row across a stop, so it
 * runs again with the same values and is not counted twice. The log is a fixed vector of slots
 * that is filled again from the first slot after PurgeLog.
 */
#include "DrivenQuery.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>

#include <QCoreApplication>
#include <QStringList>

// Copies every value of the source row, so the row can be run again after the
// cursor has moved on. A value the provider cannot deliver fails the row, not
// the cursor.
class DrivenQuery::RowCopy : public RowSink
{
public:
    explicit RowCopy(DrivenQuery &q)
        : m_q(q)
    {
    }
    void begin(const AdoFields &) override { }
    // Each value that cannot be read becomes an invalid QVariant, and only the first failure's
    // text is kept. Step then fails the whole row with that text before touching the command.
    void row(const ResultRow &row) override
    {
        m_q.m_row.clear();
        m_q.m_rowFailure.clear();
        const int n = row.count();
        m_q.m_row.reserve(n);
        for (int c = 0; c < n; ++c) {
            try {
                m_q.m_row << row.value(c);
            } catch (const std::exception &e) {
                m_q.m_row << QVariant();
                if (m_q.m_rowFailure.isEmpty())
                    m_q.m_rowFailure = describe(e);
            }
        }
    }

private:
    DrivenQuery &m_q;
};

QString DrivenQuery::describe(const std::exception &e)
{
    if (const auto *ombError = dynamic_cast<const OmbError *>(&e))
        return ombError->description();
    return QString::fromLocal8Bit(e.what());
}

DrivenQuery::DrivenQuery(QObject *parent)
    : QObject(parent)
{
}

DrivenQuery::~DrivenQuery() = default;

void DrivenQuery::setRs(const AdoRecordsetPtr &rs)
{
    // Any pending retry is dropped, because the waiting row came from the previous cursor.
    m_cursor = rs ? std::make_shared<ResultCursor>(rs) : nullptr;
    m_retryPending = false;
}

AdoRecordsetPtr DrivenQuery::rs() const
{
    return m_cursor ? m_cursor->recordset() : nullptr;
}

void DrivenQuery::setCommand(const AdoCommandPtr &command)
{
    m_command = command;
    m_parmCount = 0;
    if (m_command) {
        m_command->Parameters().Refresh();
        m_parmCount = m_command->Parameters().Count();
    }
    // Existing log slots are resized to the new parameter count.
    if (m_logLimit > 0)
        for (LogEntry &entry : m_log)
            entry.values = QList<QVariant>(m_parmCount);
    // The mapping is reset to identity: parameter i takes field i.
    m_mapping.resize(size_t(m_parmCount));
    for (qint32 i = 0; i < m_parmCount; ++i)
        m_mapping[size_t(i)] = qint16(i);
}

qint16 DrivenQuery::Mapping(qint16 index) const
{
    // at() throws for an index outside 0 to ParmCount-1, and so does setMapping.
    return m_mapping.at(size_t(index));
}

void DrivenQuery::setMapping(qint16 index, qint16 fieldNumber)
{
    m_mapping.at(size_t(index)) = fieldNumber;
}

void DrivenQuery::setLoglimit(qint32 limit)
{
    m_logCount = 0;
    m_logLimit = limit;
    if (limit > 0) {
        // Every slot is allocated now, so MakeLogEntry only overwrites.
        m_log.assign(size_t(limit), LogEntry());
        for (LogEntry &entry : m_log)
            entry.values = QList<QVariant>(m_parmCount);
    } else {
        m_log.clear();
    }
}

qint32 DrivenQuery::LogRecordNumber(qint32 entry) const
{
    // Entries are numbered from 1, so entry 0 or one past the limit throws through at().
    return m_log.at(size_t(entry - 1)).recordNumber;
}

qint32 DrivenQuery::LogRecordsAffected(qint32 entry) const
{
    return m_log.at(size_t(entry - 1)).recordsAffected;
}

QString DrivenQuery::LogError(qint32 entry) const
{
    return m_log.at(size_t(entry - 1)).error;
}

QVariant DrivenQuery::LogParmValue(qint32 entry, qint16 parameter) const
{
    return m_log.at(size_t(entry - 1)).values.value(parameter);
}

QString DrivenQuery::errorText() const
{
    QStringList texts;
    if (m_command)
        if (const AdoConnectionPtr con = m_command->ActiveConnection())
            for (const AdoError &error : con->Errors())
                texts << error.Description();
    // The provider's errors come first, joined with ';'. m_failure is used only when the provider
    // reported none.
    if (texts.isEmpty() && !m_failure.isEmpty())
        texts << m_failure;
    return texts.join(QLatin1Char(';'));
}

void DrivenQuery::MakeLogEntry()
{
    if (m_logLimit <= 0)
        return;
    // With a limit of 3, the fourth entry first emits PurgeLog so the owner can read entries 1 to
    // 3. The count is then reset, and the new entry takes slot 1.
    if (m_logCount >= m_logLimit) {
        emit PurgeLog();
        ClearLog();
    }
    ++m_logCount;
    LogEntry &entry = m_log[size_t(m_logCount - 1)];
    entry.recordNumber = m_nrec;
    entry.recordsAffected = m_recordsAffected;
    // The slot is reused: it was sized for the parameters when the log or the command was set.
    entry.values.resize(m_parmCount);
    for (qint32 i = 0; m_command && i < m_parmCount; ++i)
        entry.values[i] = m_command->Parameters().Item(i).Value();
    entry.error = errorText();
}

bool DrivenQuery::takeNextRow()
{
    if (!m_cursor || !m_cursor->moreRows())
        return false;
    RowCopy sink(*this);
    // Fewer than one row means the cursor ended or failed. rethrowFailure surfaces a failure, and
    // otherwise the source is done.
    if (m_cursor->readBatch(1, sink) == 1) {
        // A new row is not counted until Step gets as far as binding its parameters.
        m_rowCounted = false;
        return true;
    }
    m_cursor->rethrowFailure();
    return false;
}

void DrivenQuery::execute()
{
    // A failure must show its own errors, not those of an earlier statement.
    if (const AdoConnectionPtr con = m_command->ActiveConnection())
        con->Errors().Clear();
    long affected = 0;
    const AdoRecordsetPtr result = m_command->Execute(&affected);
    // Only the affected count is used, so a returned recordset is closed at once.
    if (result && result->State() != adStateClosed)
        result->Close();
    // A statement that returns rows reports -1: it changed nothing.
    m_recordsAffected = affected > 0 ? qint32(affected) : 0;
}

bool DrivenQuery::finishRow(bool failed)
{
    // The handler may set m_stopAfterRow through the pointer before progress is reported.
    emit Exec(failed, &m_stopAfterRow);
    if (m_progress) {
        m_progress->step(m_nrec, m_cursor ? m_cursor->total() : -1);
        if (m_progress->cancelled())
            m_stopAfterRow = true;
    }
    // A failed row that stopped the run is run again by the next Run; every
    // other row is done with.
    m_retryPending = failed && m_stopAfterRow;
    // Events are processed here, so the owner's Pause and option changes act between rows.
    QCoreApplication::processEvents();
    return !failed;
}

bool DrivenQuery::Step()
{
    // When a retry is pending, m_row still holds the failed row's values and no new row is read.
    const bool fresh = !m_retryPending;
    if (fresh && !takeNextRow())
        return false;
    m_recordsAffected = 0;
    m_failure.clear();
    m_stopAfterRow = false;
    try {
        if (!m_rowFailure.isEmpty())
            throw OmbError(AdoErrorCode::adErrItemNotFound, QStringLiteral("DrivenQuery"), m_rowFailure);
        if (!m_command)
            throw OmbError(
                AdoErrorCode::adErrObjectClosed, QStringLiteral("DrivenQuery"), QStringLiteral("No target statement."));
        for (qint32 i = 0; i < m_parmCount; ++i) {
            const qint16 field = m_mapping[size_t(i)];
            // A mapping to a field that the row does not have fails this row instead of reading
            // outside m_row.
            if (field < 0 || field >= m_row.size())
                throw OmbError(AdoErrorCode::adErrItemNotFound, QStringLiteral("ADODB.Fields"),
                    QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                   "ordinal."));
            m_command->Parameters().Item(i).setValue(m_row[field]);
        }
        // A row that is run again after a failure is not counted a second time.
        if (!m_rowCounted) {
            ++m_nrec;
            m_rowCounted = true;
        }
        execute();
        // Reached only after a successful execute, so failed rows add nothing to Taff.
        m_taff += m_recordsAffected;
        if (Logall)
            MakeLogEntry();
    } catch (const std::exception &e) {
        m_failure = describe(e);
        m_recordsAffected = 0;
        ++m_nerr;
        if (Logall || LogErrors)
            MakeLogEntry();
        return finishRow(true);
    }
    return finishRow(false);
}

bool DrivenQuery::atEnd() const
{
    return !m_retryPending && !(m_cursor && m_cursor->moreRows());
}

void DrivenQuery::Run(qint32 maxRecs)
{
    // Guards against a Run started from an event handled inside processEvents.
    if (m_running)
        return;
    m_running = true;
    struct Done
    {
        bool &flag;
        // Clears m_running on every exit, including the early return and an exception from
        // rethrowFailure.
        ~Done() { flag = false; }
    } done { m_running };
    m_stopAfterRow = false;
    // maxRecs counts Step calls, including a retried row. After a stop with a retry pending,
    // Run(2) runs the failed row again and then one new row.
    while (!atEnd() && maxRecs > 0) {
        Step();
        // A stop returns without checking the cursor, so a source failure is reported by a later
        // Run.
        if (m_stopAfterRow)
            return;
        --maxRecs;
    }
    if (m_cursor)
        m_cursor->rethrowFailure();
}
