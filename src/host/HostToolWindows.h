#pragma once

class QObject;
class CodeHarvest;
class frmOvrDbf;
class frmQuery400List;

// The host tool windows and their commands: "Source Retriever" (the code
// harvester), "Override Database File" and "Retrieve Query400". Each window
// has one shared instance, a child of the frame, brought forward by its command.
namespace HostToolWindows {

// Registers the three commands; call once at start-up.
void registerWindows(QObject *owner = nullptr);

CodeHarvest *showCodeHarvester();
frmOvrDbf *showOverrideDatabaseFile();
frmQuery400List *showQuery400List();

} // namespace HostToolWindows
