#pragma once
#include <ombRuntime/AdoRecordset.h>

#include <QStringList>

#include <functional>

class QObject;

// The procedure run status window as the runner fills it: shown when the call
// has executed, then given the execute time and, when the values came from the
// parameter dialog, the bound and returned parameter values.
class IProcedureStatus
{
public:
    virtual ~IProcedureStatus() = default;
    virtual void Show() = 0;
    // seconds since the execution started, shown on the execute label
    virtual void setExecuteSeconds(float seconds) = 0;
    virtual void showParameters(const AdoRecordsetPtr &parms) = 0;
    // The warnings the driver gave with the call ("SQLSTATE: text"), such as
    // result sets it did not return; none: nothing is shown.
    virtual void showWarnings(const QStringList &warnings) = 0;
    // One line per result set the call returned, in order, with its records
    // read so far; none: nothing is shown.
    virtual void showResultSets(const QStringList &lines) = 0;
    // The key that reads the rest of the result set the later ones wait
    // behind, running readOn; an empty function takes the key away.
    virtual void offerReadOn(std::function<void()> readOn) = 0;
    virtual QObject *qobject() = 0;
};
