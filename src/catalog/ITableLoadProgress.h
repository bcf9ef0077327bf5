#pragma once
#include <QString>

// What the host table-list load tells the window that shows its progress. The
// catalog has no window of its own; the program registers a factory in the
// catalog context, and each load makes one sink, brackets its work with
// started/finished and drops it afterwards. finished() comes on every path,
// also when a query fails.
class ITableLoadProgress
{
public:
    virtual ~ITableLoadProgress() = default;
    virtual void started(const QString &library) = 0;
    // "Getting Count of Objects!", then "Loading <n> objects".
    virtual void setStatus(const QString &text) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual void finished() = 0;
};
