#pragma once
#include <ombRuntime/RuntimeExport.h>

class AdoFields;
class ResultRow;

// What a consumer of a result (a result window, the cross-tab, an export run, a
// driven query) gives a ResultCursor to receive rows. Every read of the cursor
// calls begin() once before its first row (fields can be looked up again then:
// a window's columns may have moved between reads), then row() per row.
class OMB_RUNTIME_EXPORT RowSink
{
public:
    virtual ~RowSink();
    virtual void begin(const AdoFields &fields) = 0;
    virtual void row(const ResultRow &row) = 0;
    // True lets ResultCursor::readAll fetch the next rows on a second thread
    // while this sink handles the current ones: only for a sink that, like the
    // Progress it is read with, makes no ODBC call and runs no event loop in
    // row() (or step()), since the source's connection is busy meanwhile.
    virtual bool allowsReadAhead() const { return false; }
    // True once the sink holds as much as one batch should (counted from
    // begin()): ResultCursor::readBatch stops after that row. Lets a batch of
    // long values show its first rows at once.
    virtual bool batchFull() const { return false; }
    // True once the sink can take no more rows at all (an export whose target
    // has failed): ResultCursor::readAll stops after that row, as if cancelled,
    // rather than reading on until its next look at the progress. Asked after
    // every row, so it must cost no more than reading a flag.
    virtual bool takesNoMore() const { return false; }
};
