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
};
