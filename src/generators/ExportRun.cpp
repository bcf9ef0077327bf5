#include "ExportRun.h"

#include "ExportWriter.h"
#include "IsamTarget.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>
#include <ombRuntime/RunningStatements.h>

// Reads each row's values on the reading thread and hands them to the writer:
// the first rows one by one, written at once, so that a short export costs no
// thread and reports exact counts; from SyncRows on in blocks for the writer's
// own thread, which writes them while the next ones are read.
class ExportRun::Sink : public RowSink
{
public:
    explicit Sink(ExportRun &run)
        : m_run(run)
    {
    }

    void begin(const AdoFields &fields) override
    {
        m_columns = fields.Count();
        if (m_writer)
            return;
        QList<int> types;
        m_textual.clear();
        m_names.clear();
        for (const AdoField &f : fields) {
            const int t = f.Type();
            types << t;
            m_names << f.Name();
            // The types whose values are texts: read as text where the provider
            // has them so, without a string of their own.
            m_textual.push_back(char(t == adChar || t == adVarChar || t == adWChar || t == adVarWChar
                || t == adLongVarChar || t == adLongVarWChar || t == adNumeric || t == adDecimal || t == adVarNumeric));
        }
        m_writer = std::make_unique<ExportWriter>(m_run.m_target, std::move(types));
    }

    bool allowsReadAhead() const override { return m_run.readAhead; }
    // A failed target drops whatever comes: the read stops at once.
    bool takesNoMore() const override { return m_writer && m_writer->targetFailed(); }

    void row(const ResultRow &row) override
    {
        Counts &c = m_run.m_counts;
        ++c.read;
        if (c.read % ReportEvery == 0)
            report();
        if (!m_writer->started() && c.read > SyncRows) {
            m_writer->start();
            m_block = m_writer->emptyBlock(m_columns);
        }
        const int n = row.count();
        if (!m_block) {
            QList<QVariant> &values = m_writer->row();
            values.resize(n);
            QString unreadable;
            for (int i = 0; i < n; ++i)
                values[i] = readValue(row, i, unreadable);
            m_writer->write(row.number(), unreadable);
            if (m_writer->failuresWaiting())
                deliverFailures();
            return;
        }
        if (n != m_block->columns()) {
            // The fields cannot change within a read; a block holds rows of one width.
            flush();
            m_columns = n;
            m_block = m_writer->emptyBlock(n);
        }
        m_block->beginRow(row.number());
        QString unreadable;
        for (int i = 0; i < n; ++i) {
            if (std::size_t(i) < m_textual.size() && m_textual[std::size_t(i)] != 0 && row.text(i, m_text))
                m_block->addText(m_text);
            else
                m_block->addValue(readValue(row, i, unreadable));
        }
        if (!unreadable.isEmpty())
            m_block->setUnreadable(unreadable);
        if (m_block->rows() == ExportWriter::BlockRows) {
            m_writer->push(std::move(m_block));
            m_block = m_writer->emptyBlock(m_columns);
        }
    }

    // Every row read is written (unless the target failed); the counts are final.
    void finish()
    {
        if (!m_writer)
            return;
        flush();
        m_writer->finish();
        deliverFailures();
        m_run.m_counts.written = m_writer->written();
        m_run.m_counts.failed = m_writer->failed();
        m_run.m_counts.noted = m_writer->noted();
    }

    // Stops the writer without writing the rows that wait for it.
    void abandon()
    {
        m_block.reset();
        m_writer.reset();
    }

    bool targetFailed() const { return m_writer && m_writer->targetFailed(); }
    QString targetFailure() const { return m_writer ? m_writer->targetFailure() : QString(); }

private:
    static constexpr qint64 SyncRows = ExportWriter::BlockRows;

    // The value of field i; an empty one, with why in unreadable (a line
    // for each such field of the row), when the provider cannot give it: the
    // writer leaves the field empty and lists the row.
    QVariant readValue(const ResultRow &row, int i, QString &unreadable) const
    {
        try {
            return row.exactValue(i);
        } catch (const std::exception &e) {
            if (!unreadable.isEmpty())
                unreadable += u'\n';
            unreadable += QStringLiteral("%1: the value could not be read (%2)")
                              .arg(i < m_names.size() ? m_names[i] : QStringLiteral("field %1").arg(i + 1),
                                  QString::fromLocal8Bit(e.what()));
            return QVariant();
        }
    }

    void flush()
    {
        if (m_block && m_block->rows() > 0)
            m_writer->push(std::move(m_block));
        m_block.reset();
    }

    // Hands on the rows that failed since the last time, in their order, and
    // takes the counts that include them.
    void deliverFailures()
    {
        Counts &c = m_run.m_counts;
        const QList<FailedRow> failures = m_writer->takeFailures(&c.written, &c.failed, &c.noted);
        if (m_run.rowFailed)
            for (const FailedRow &f : failures)
                m_run.rowFailed(f);
    }

    void report()
    {
        deliverFailures();
        if (m_run.countsReported)
            m_run.countsReported(m_run.m_counts);
    }

    ExportRun &m_run;
    int m_columns = 0;
    std::unique_ptr<ExportWriter> m_writer;
    std::unique_ptr<ExportRowBlock> m_block;
    std::vector<char> m_textual;
    QStringList m_names;
    QString m_text; // a text read in place, before it goes into the block
};

ExportRun::ExportRun(ResultCursor &source, IsamTarget &target)
    : m_source(source)
    , m_target(target)
{
}

namespace {

// Whether the program's end cut the read short. Asked once the read has ended:
// a signal after a complete read finds the export whole, and it is kept.
bool endedByProgramEnd(ResultCursor::ReadResult read)
{
    return read == ResultCursor::ReadResult::Cancelled && RunningStatements::readingStopped();
}

} // namespace

void ExportRun::discardTarget(Sink &sink)
{
    sink.abandon();
    m_target.discard();
    m_counts.written = 0;
    m_failure = m_target.error().isEmpty()
        ? QStringLiteral("The program is ending: the export was not finished, and nothing of it is kept.")
        : m_target.error();
}

ExportRun::Outcome ExportRun::run(Progress &progress)
{
    m_counts = {};
    m_failure.clear();
    // The sink stops the read as soon as the target has failed as a whole.
    Sink sink(*this);
    const ResultCursor::ReadResult read = m_source.readAll(sink, progress);
    if (endedByProgramEnd(read)) {
        discardTarget(sink);
        return Outcome::Discarded;
    }
    // The rows read are written before the target closes; an exception above
    // leaves the sink's destructor to stop and join the writer's thread.
    sink.finish();
    // What was written stays written, however the copy ended.
    const bool kept = m_target.finish();
    // The count of rows written is what the target keeps: after a failed
    // target that may be fewer than it took (none, for a file not made).
    if (!kept || sink.targetFailed())
        m_counts.written = qMin(m_counts.written, m_target.rowsKept());
    if (sink.targetFailed()) {
        m_failure = sink.targetFailure();
        return Outcome::TargetFailed;
    }
    switch (read) {
    case ResultCursor::ReadResult::Complete:
        break;
    case ResultCursor::ReadResult::Cancelled:
        m_failure = QStringLiteral("The export was stopped after %1 rows.").arg(m_counts.read);
        return Outcome::Stopped;
    case ResultCursor::ReadResult::Failed:
        m_failure = m_source.failure();
        return Outcome::SourceFailed;
    case ResultCursor::ReadResult::Refused:
        m_failure = QStringLiteral("The result is being read by another reader.");
        return Outcome::SourceFailed;
    }
    if (!kept) {
        m_failure = m_target.error();
        return Outcome::TargetFailed;
    }
    return Outcome::Complete;
}
