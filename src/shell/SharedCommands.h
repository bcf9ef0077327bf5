#pragma once
#include <QString>
#include <QWidget>

#include <functional>

// The commands behind the main menu that the frame and every child window carry,
// so that a command behaves the same whichever window is active.
//
// Windows built by other subsystems register how they are opened; a command
// whose window is not registered is shown disabled in the menus.
namespace SharedCommands {

enum class Command {
    NewSqlEditor,
    RecycleConnection,
    ShutdownProgram,
    ShowHelpContents,
    ShowAbout,
    ShowProcedureEditor,
    StartQueryWizard,
    ShowInsertWizard,
    ShowUpdateWizard,
    ShowDeleteWizard,
    ShowFormulaHelper,
    ShowDatabaseExplorer,
    ShowJobLogViewer,
    ShowImportWizard,
    ShowOptions,
    CommitWork,
    RollbackWork,
    ShowDrivenQuery,
    ShowQuery400List,
    OpenGridReports,
    ShowSourceRetriever,
};

// Registers the action of a command (the window modules do this at start-up).
void setHandler(Command command, std::function<void()> handler);
bool isAvailable(Command command);
// Runs the command; a command without a handler does nothing.
void run(Command command);

void NewSqlEditor();
void ShowHelpContents();
void ShowAbout();
void ShowProcedureEditor();
void StartQueryWizard();
void ShowInsertWizard();
void ShowUpdateWizard();
void ShowDeleteWizard();
void ShowFormulaHelper();
void ShowDatabaseExplorer();
void ShowJobLogViewer();
void ShowImportWizard();
void ShowOptions();
void CommitWork();
void RollbackWork();
void ShowDrivenQuery();
void ShowQuery400List();
void OpenGridReports();

// The folder of the help pages (data/help beside the executable) and the page the
// contents command opens; empty when the program has no help.
QString helpFile();
void setHelpFile(const QString &path);

} // namespace SharedCommands
