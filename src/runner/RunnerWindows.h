#pragma once

class IParameterDialog;
class IProcedureStatus;
class SQLStmtRunner;

// The runner module's own windows, made for a run unless RunnerHooks says otherwise.
namespace RunnerWindows {

// A new parameter dialog whose events reach the runner's handlers.
IParameterDialog *makeParameterDialog(SQLStmtRunner *runner);
// A new procedure run status window.
IProcedureStatus *makeProcedureStatus();

} // namespace RunnerWindows
