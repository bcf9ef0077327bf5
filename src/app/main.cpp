#include "CodeEditor.h"
#include "HostServices.h"
#include "OmbVersion.h"
#include "Ombrix40MainMod.h"
#include "ResultWindows.h"
#include "RunnerHooks.h"
#include "RunnerWindows.h"
#include "Startup.h"
#include "ToolbarIcons.h"
#include "WidgetUserPrompt.h"
#include "frmDocument.h"
#include "frmDocumentHooks.h"
#include "frmMain.h"
#include "ombEditorCls.h"

#include <QApplication>
#include <clocale>

namespace {

// The windows of the subsystems built on top of the shell, made known to the
// shared commands and to the statement runner.
void registerWindows()
{
    RunnerWindows::registerWithRunner();
    ResultWindows::registerWithRunner();
    frmDocument::registerWindow();
    frmDocumentHooks::toolbarIcon = ToolbarIcons::icon;
    HostServices::registerWithShell();
    frmMain::setSqlEditorTextOpener([](const QString &text) {
        if (frmDocument *doc = frmDocument::NewSqlEditor())
            doc->editor()->setText(text);
    });
    RunnerHooks::jobLogRefresh = [](const QString &user, const QString &name, const QString &number) {
        if (IHostJobLog *log = Ombrix40MainMod::HostJobLog())
            log->RJobLog(user, name, number);
    };
}

} // namespace

int main(int argc, char *argv[])
{
    // The ODBC driver manager converts text with the C library's locale.
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ombrix40"));
    QApplication::setOrganizationName(QStringLiteral("Ombrix"));
    QApplication::setApplicationVersion(QStringLiteral(OMB_VERSION_TEXT));
    WidgetUserPrompt prompt;
    UserPrompt::install(&prompt);

    StartupHooks hooks;
    hooks.createEditorAssist = [] { Ombrix40MainMod::EditorAssist = new ombEditorCls(); };
    hooks.registerWindows = registerWindows;
    const int result = Ombrix40MainMod::Main(QApplication::arguments(), hooks);
    UserPrompt::install(nullptr);
    return result;
}
