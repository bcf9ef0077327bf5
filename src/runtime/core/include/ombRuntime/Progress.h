#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QtGlobal>

// How long work in model code reports how far it has come and learns that the
// user wants it to stop. The work calls step() now and then and asks
// cancelled() where it can stop cleanly; a window shows the steps and answers
// the question (a progress dialog with a cancel button), a test scripts both.
class OMB_RUNTIME_EXPORT Progress
{
public:
    virtual ~Progress();
    // done: units of work finished so far; total: all units, -1 when not known.
    virtual void step(qint64 done, qint64 total) = 0;
    virtual bool cancelled() const = 0;
};
