#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QObject>

#include <functional>

class QAction;

// The program's commands, one id each. A menu item or toolbar key that runs a
// command is enabled exactly when the command is available. A few commands
// have no item: other modules run them (RefreshJobLog).
enum class CommandId {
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
    ShowQuickPickSetup,
    ShowOverrideDatabaseFile,
    // Reads the host job's new messages into the job log mirror; the runner
    // runs it after a statement while a job log viewer is open.
    RefreshJobLog,
};

// The command registry: the window or module that implements a command
// registers its handler at start-up (or when it opens), and every menu and
// toolbar asks here whether the command can run. A handler registered with an
// owner goes when the owner is destroyed; one with a condition is available
// only while the condition holds (refresh() re-reads the conditions).
class OMB_RUNTIME_EXPORT Commands : public QObject
{
    Q_OBJECT
public:
    static Commands &instance();

    // Replaces any earlier handler of the command.
    static void registerHandler(
        CommandId id, std::function<void()> handler, QObject *owner = nullptr, std::function<bool()> condition = {});
    static void unregisterHandler(CommandId id);
    static bool available(CommandId id);
    // Runs the command's handler; a command that is not available does nothing.
    static void run(CommandId id);
    // One action per command, shared by every menu and toolbar that shows it:
    // triggering it runs the command; it is enabled exactly when the command is available.
    static QAction *action(CommandId id);
    // Re-reads the conditions and tells every listener whose command changed.
    static void refresh();

signals:
    void availabilityChanged(CommandId id, bool available);

private:
    Commands();
    ~Commands() override;
    struct Entry;
    void changed(CommandId id);
    Entry &entry(CommandId id);
    struct Private;
    Private *d;
};
