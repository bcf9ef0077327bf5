#include "ExportRun.h"

#include "IsamTarget.h"
#include "IsamValue.h"
#include <ombRuntime/AdoFields.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/Progress.h>
#include <ombRuntime/ResultCursor.h>
#include <ombRuntime/ResultRow.h>
#include <ombRuntime/RowSink.h>

class ExportRun::Sink : public RowSink
{
public:
    explicit Sink(ExportRun &run)
        : m_run(run)
    {
    }

    void begin(const AdoFields &fields) override
    {
        m_trim.clear();
        for (const AdoField &f : fields)
            m_trim << (f.Type() == adChar || f.Type() == adWChar);
    }

    void row(const ResultRow &row) override
    {
        Counts &c = m_run.m_counts;
        ++c.read;
        if (c.read % ReportEvery == 0 && m_run.countsReported)
            m_run.countsReported(c);
        const int n = row.count();
        m_values.resize(n);
        QString unreadable;
        for (int i = 0; i < n; ++i) {
            try {
                QVariant v = row.value(i);
                if (i < m_trim.size() && m_trim[i] && v.typeId() == QMetaType::QString) {
                    QString s = v.toString();
                    qsizetype end = s.size();
                    while (end > 0 && s.at(end - 1) == u' ')
                        --end;
                    s.truncate(end);
                    v = s;
                }
                m_values[i] = v;
            } catch (const std::exception &e) {
                m_values[i] = QVariant();
                if (unreadable.isEmpty())
                    unreadable = QStringLiteral("field %1 could not be read: %2")
                                     .arg(i + 1)
                                     .arg(QString::fromLocal8Bit(e.what()));
            }
        }
        const bool ok = unreadable.isEmpty() && m_run.m_target.appendRow(m_values);
        if (!m_run.m_target.error().isEmpty())
            m_targetFailed = true;
        if (ok) {
            ++c.written;
            return;
        }
        ++c.failed;
        if (!m_run.rowFailed)
            return;
        FailedRow f;
        f.number = c.failed;
        f.sourceRow = row.number();
        f.reason = unreadable.isEmpty() ? m_run.m_target.rowError() : unreadable;
        for (const QVariant &v : std::as_const(m_values))
            f.values << (omb::isDbNull(v) ? QString() : IsamValue::text(v));
        m_run.rowFailed(f);
    }

    bool targetFailed() const { return m_targetFailed; }

private:
    ExportRun &m_run;
    QList<bool> m_trim;
    QList<QVariant> m_values;
    bool m_targetFailed = false;
};

// The caller's progress, and a stop as soon as the target has failed as a whole.
class ExportRun::StopOnTargetFailure : public Progress
{
public:
    StopOnTargetFailure(Progress &outer, const Sink &sink)
        : m_outer(outer)
        , m_sink(sink)
    {
    }
    void step(qint64 done, qint64 total) override { m_outer.step(done, total); }
    bool cancelled() const override { return m_sink.targetFailed() || m_outer.cancelled(); }

private:
    Progress &m_outer;
    const Sink &m_sink;
};

ExportRun::ExportRun(ResultCursor &source, IsamTarget &target)
    : m_source(source)
    , m_target(target)
{
}

ExportRun::Outcome ExportRun::run(Progress &progress)
{
    m_counts = {};
    m_failure.clear();
    Sink sink(*this);
    StopOnTargetFailure guard(progress, sink);
    const ResultCursor::ReadResult read = m_source.readAll(sink, guard);
    // What was written stays written, however the copy ended.
    const bool kept = m_target.finish();
    if (sink.targetFailed()) {
        m_failure = m_target.error();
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
