#pragma once

class QObject;

// The runner module's own windows: the parameter dialog, the procedure run
// status window and the question before a procedure is called.
namespace RunnerWindows {

// The runner module's part of start-up: registers both windows
// (IParameterDialog, IProcedureStatus) for the statement runner's runs, and
// the question (IProcedureCallConsent) that comes before a call.
void registerWindows(QObject *owner = nullptr);

} // namespace RunnerWindows
