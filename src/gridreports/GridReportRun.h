#pragma once
#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QString>

#include <exception>

class ombGridReport;
class ombGridParam;

// Runs a saved grid report's statement: a prepared text command on the given
// connection with one input parameter per prompt (in parameter order, the
// prompt's value as the prompt dialog left it) and a recordset read in blocks
// of 1000 rows.
class GridReportRun
{
public:
    static constexpr long CacheSize = 1000;

    // The command with its parameters; nothing runs yet.
    static AdoCommandPtr makeCommand(const ombGridReport &report, const AdoConnectionPtr &connection);
    // Opens the report's recordset; raises what the provider raised.
    static AdoRecordsetPtr open(const ombGridReport &report, const AdoConnectionPtr &connection);
    // The size a prompt's parameter is given: the size of a numeric parameter,
    // the length of any other (its precision when its size is unknown).
    static long parameterSize(const ombGridParam &prompt);
    // What to tell the user of a failed run: the first entry of the
    // connection's error list, or the failure's own description when the list is empty.
    static QString failureText(const std::exception &failure, const AdoConnectionPtr &connection);
};
