#pragma once

class IParameterDialog;
class IProcedureStatus;
class SQLStmtRunner;

// The runner module's own windows: the parameter dialog and the procedure run
// status window.
namespace RunnerWindows {

// Tells the statement runner to make these windows for its runs. Call once,
// before the first run.
void registerWithRunner();

// A new parameter dialog whose events reach the runner's handlers.
IParameterDialog *makeParameterDialog(SQLStmtRunner *runner);
// A new procedure run status window.
IProcedureStatus *makeProcedureStatus();

} // namespace RunnerWindows
