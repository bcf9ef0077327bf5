#include "SharedCommands.h"

#include "ErrDisplay.h"
#include "ShellUtilities.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace SharedCommands {

namespace {
QHash<int, std::function<void()>> &handlers()
{
    static QHash<int, std::function<void()>> h;
    return h;
}
QString g_helpFile;
} // namespace

void setHandler(Command command, std::function<void()> handler)
{
    if (handler)
        handlers().insert(int(command), std::move(handler));
    else
        handlers().remove(int(command));
}

bool isAvailable(Command command)
{
    switch (command) {
    case Command::ShowHelpContents:
    case Command::ShowImportWizard:
        return true;
    default:
        return handlers().contains(int(command));
    }
}

void run(Command command)
{
    switch (command) {
    case Command::ShowHelpContents:
        ShowHelpContents();
        return;
    case Command::ShowImportWizard:
        return;
    default:
        break;
    }
    const auto it = handlers().constFind(int(command));
    if (it != handlers().constEnd()) {
        // Copy: the handler may re-register itself while it runs.
        const std::function<void()> f = it.value();
        f();
    }
}

void NewSqlEditor() { run(Command::NewSqlEditor); }
void ShowAbout() { run(Command::ShowAbout); }
void ShowProcedureEditor() { run(Command::ShowProcedureEditor); }
void StartQueryWizard() { run(Command::StartQueryWizard); }
void ShowInsertWizard() { run(Command::ShowInsertWizard); }
void ShowUpdateWizard() { run(Command::ShowUpdateWizard); }
void ShowDeleteWizard() { run(Command::ShowDeleteWizard); }
void ShowFormulaHelper() { run(Command::ShowFormulaHelper); }
void ShowJobLogViewer() { run(Command::ShowJobLogViewer); }
void ShowImportWizard() {}
void ShowOptions() { run(Command::ShowOptions); }
void CommitWork() { run(Command::CommitWork); }
void RollbackWork() { run(Command::RollbackWork); }
void ShowDrivenQuery() { run(Command::ShowDrivenQuery); }
void ShowQuery400List() { run(Command::ShowQuery400List); }
void OpenGridReports() { run(Command::OpenGridReports); }

void ShowDatabaseExplorer()
{
    BeginBusy();
    run(Command::ShowDatabaseExplorer);
    EndBusy();
}

QString helpFile()
{
    return g_helpFile;
}

void setHelpFile(const QString &path)
{
    g_helpFile = path;
}

void ShowHelpContents()
{
    if (g_helpFile.isEmpty()) {
        ErrDisplay::ErrDisp(QStringLiteral("Program Exception"),
                            QStringLiteral("Unable to display Help Contents. There is no Help associated with this "
                                           "project."),
                            QString(), QString());
        return;
    }
    if (!QFileInfo::exists(g_helpFile)) {
        ErrDisplay::ErrDisp(QStringLiteral("Program Exception"),
                            QStringLiteral("The help file %1 cannot be found.").arg(g_helpFile), QString(), QString());
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(g_helpFile)))
        ErrDisplay::ErrDisp(QStringLiteral("Program Exception"),
                            QStringLiteral("No program is available to show the help page %1.").arg(g_helpFile),
                            QString(), QString());
}

} // namespace SharedCommands
