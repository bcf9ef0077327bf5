#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IsamTarget;
class Progress;
class ResultCursor;

// Copies every remaining row of a result into an export target's new table:
// the copy behind the export wizard's "&Export", without a window. The table
// must be made already; the run appends each row, counts it as written or
// failed (a failed row is handed on with its values and the target's reason,
// in the order of the rows, and the run goes on), reports its counts every 25
// rows, and at the end makes the target keep its rows. A row written with a
// value the target could not hold as given is handed on the same way, marked
// written, with the target's note of each such value.
//
// The first thousand rows are written as they are read. After them, rows go in
// blocks to a writing thread, which converts and writes them while the next
// ones are read; the callbacks still come on the caller's thread, and a report
// then counts the rows written so far, which trail the rows read by up to a
// few blocks. Every row read is written before run() returns (unless the
// target failed), so the final counts always add up.
//
// Fixed-length character values (CHAR, NCHAR) lose their trailing blanks, the
// padding of the fixed length; leading blanks are data and stay.
//
// The run stops early, keeping what it wrote, when progress is cancelled, when
// the source can no longer be read, or when the target fails as a whole (the
// disk is full); the outcome says which. After a failed target the count of
// rows written is what the target keeps (IsamTarget::rowsKept()).
//
// The program ending (a signal: RunningStatements::readingStopped()) is not a
// Stop: the user asked for no part of the rows, and a part left under the
// table's name would look whole. An export it cuts short keeps nothing: the
// rows still waiting are not written and the target discards its table
// (IsamTarget::discard()), so that the file or database holds what it held
// before, as the saved recordset, whose file is only made whole.
class ExportRun
{
public:
    static constexpr int ReportEvery = 25;

    struct Counts
    {
        qint64 read = 0;
        qint64 written = 0; // noted rows included
        qint64 failed = 0;
        // Rows written with a value the target could not hold as given (the
        // field left empty, or the value's text in a worksheet's cell): listed
        // with the failed rows, each with its note.
        qint64 noted = 0;
        // The rows to show as errors: those not written and those written
        // without a value as it was given.
        qint64 errors() const { return failed + noted; }
    };
    struct FailedRow
    {
        qint64 number = 0; // the running number among failed and noted rows, from 1
        qint64 sourceRow = 0; // the row of the result, from 1
        QStringList values; // the row's values as text, empty for NULL
        QString reason;
        // The row is in the target, with the values the reason names written
        // otherwise (IsamTarget::rowNotes()); false: the row was refused.
        bool written = false;
    };
    enum class Outcome {
        Complete, // every row was read and the target kept the rows
        Stopped, // progress was cancelled
        SourceFailed, // the result could not be read to its end
        TargetFailed, // the target could not take more rows or keep them
        Discarded // the program is ending: the target holds nothing of the export
    };

    ExportRun(ResultCursor &source, IsamTarget &target);

    // Sent when `read` reaches a multiple of ReportEvery, before that row is
    // written, with the rows written and failed until then.
    std::function<void(const Counts &)> countsReported;
    std::function<void(const FailedRow &)> rowFailed;
    // Lets the source fetch its next rows on a second thread while these are
    // converted and handed on. Only for a caller whose callbacks and progress
    // make no ODBC call on the source's connection and run no event loop: the
    // connection is busy with that fetch meanwhile.
    bool readAhead = false;

    Outcome run(Progress &progress);
    Counts counts() const { return m_counts; }

    // Why the run did not complete.
    QString failure() const { return m_failure; }

private:
    class Sink;
    void discardTarget(Sink &sink);

    ResultCursor &m_source;
    IsamTarget &m_target;
    Counts m_counts;
    QString m_failure;
};
