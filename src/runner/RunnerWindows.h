#pragma once

class QObject;

// The runner module's own windows: the parameter dialog and the procedure run
// status window.
namespace RunnerWindows {

// The runner module's part of start-up: registers both windows
// (IParameterDialog, IProcedureStatus) for the statement runner's runs.
void registerWindows(QObject *owner = nullptr);

} // namespace RunnerWindows
