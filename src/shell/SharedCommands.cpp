/*
 * Implements the shell's own shared commands: help contents and the about box go into the command
 * registry, a database explorer opener is wrapped so it runs under the busy cursor, and the single
 * query wizard is started here. The help file path lives in one file-level string set by
 * setHelpFile, and helpAvailable, ShowHelpSearch, ShowHelpContents and helpPageFor all read it, so
 * setHelpFile must run before help is shown or every help command reports that there is no help.
 * The frame's IQW slot ties the wizard to the main frame: it is both the one-instance guard and
 * what the finish and cancel handlers check.
 */
#include "SharedCommands.h"

#include "ErrDisplay.h"
#include "HelpWindow.h"
#include "IQueryWizardController.h"
#include "Ombrix40MainMod.h"
#include "ShellUtilities.h"
#include "frmAbout.h"
#include "frmMain.h"
#include <ombQueryWizard/ombQueryWizard.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>

namespace SharedCommands {

namespace {
// Path of the help file; empty until setHelpFile is called, which helpAvailable reports as the
// project having no help.
QString g_helpFile;
} // namespace

void registerCommands(QObject *owner)
{
    Commands::registerHandler(CommandId::ShowHelpContents, &ShowHelpContents, owner);
    // No import wizard is built: its item stays disabled, its tooltip says so.
    Commands::registerHandler(
        CommandId::ShowAbout, [] { frmAbout::showShared(); }, owner);
}

void StartQueryWizard()
{
    // The frame may be null; the wizard then still starts, but no frame receives its statement or
    // its cancel.
    frmMain *frame = Ombrix40MainMod::MainFrame;
    if (frame && frame->IQW()) {
        UserPrompt::current().ask({ .text = QObject::tr("Only one instance of the wizard can run at any given time!"),
            .title = QObject::tr("User Error") });
        return;
    }
    auto *controller = Windows::create<IQueryWizardController>();
    // A null controller means no wizard window was created, and nothing is recorded on the frame.
    if (!controller)
        return;
    auto *object = dynamic_cast<QObject *>(controller);
    // Recorded before StartQW, so a second StartQueryWizard issued while this one is starting or
    // running is refused by the check above.
    if (frame)
        frame->setIQW(object);
    // The wizard takes the session's skip count, catalog separator, AS/400 mode and main ODBC
    // connection at the moment it starts.
    Session &session = Session::instance();
    ombQueryWizard &model = controller->QueryWizard();
    model.nSkipChars = session.options().SkipCharCount;
    model.SQLSepChar = session.CatalogSeparator();
    model.AS400Specific = session.AS400SpecificMode();
    model.MyConn = session.MainOdbcConnection();
    controller->setHandlers(
        [controller, frame] {
            if (frame)
                frame->IQW_Finished(controller->QueryWizard().MakeStatement());
        },
        [frame, object] {
            // Cancels only while the frame still records this wizard, so a cancel from a wizard
            // that is no longer the current one leaves the frame's state alone.
            if (frame && frame->IQW() == object)
                frame->IQW_UserCancel();
        });
    controller->StartQW(frame);
}

void registerDatabaseExplorer(std::function<void()> open, QObject *owner)
{
    // An empty function removes the command's handler instead of registering one that does
    // nothing.
    if (!open) {
        Commands::unregisterHandler(CommandId::ShowDatabaseExplorer);
        return;
    }
    Commands::registerHandler(
        CommandId::ShowDatabaseExplorer,
        [open = std::move(open)] {
            BeginBusy();
            // EndBusy runs on both the normal and the exception path so the busy depth and wait
            // cursor stay balanced; the exception then goes on to the registry's caller.
            try {
                open();
            } catch (...) {
                EndBusy();
                throw;
            }
            EndBusy();
        },
        owner);
}

QString helpFile()
{
    return g_helpFile;
}

void setHelpFile(const QString &path)
{
    g_helpFile = path;
}

namespace {
// Whether the program has its help file; says why not in the error window.
bool helpAvailable()
{
    // Two failures are reported separately, no path set at all and a path missing on disk; either
    // one stops the caller from opening any help window.
    if (g_helpFile.isEmpty()) {
        ErrDisplay::ErrDisp(QStringLiteral("Program Exception"),
            QStringLiteral("Unable to display Help Contents. There is no Help associated with this "
                           "project."),
            QString(), QString());
        return false;
    }
    if (!QFileInfo::exists(g_helpFile)) {
        ErrDisplay::ErrDisp(QStringLiteral("Program Exception"),
            QStringLiteral("The help file %1 cannot be found.").arg(g_helpFile), QString(), QString());
        return false;
    }
    return true;
}
} // namespace

void ShowHelpSearch()
{
    if (!helpAvailable())
        return;
    HelpWindow::showSearch(g_helpFile, Ombrix40MainMod::MainFrame);
}

void ShowHelpContents()
{
    if (!helpAvailable())
        return;
    // The page of the window the user is in, when it has one.
    QWidget *active = nullptr;
    // Either link may be missing (no frame, or no active child window); the active pointer then
    // stays null and the contents page is used.
    if (frmMain *frame = Ombrix40MainMod::MainFrame)
        if (QMdiSubWindow *sub = frame->mdiArea()->activeSubWindow())
            active = sub->widget();
    const QString page = helpPageFor(active);
    // The desktop's browser when the user asked for it (and one answers);
    // otherwise, and as the fallback, the program's own help window.
    if (GetStartupSetting(QStringLiteral("HelpInBrowser"), QStringLiteral("False")) == QLatin1String("True")
        && HelpWindow::browserAvailable() && QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        return;
    // Reached when the HelpInBrowser setting is not exactly "True", no browser is available, or
    // the desktop fails to open the URL.
    HelpWindow::showPage(page);
}

QString helpPageFor(const QWidget *window)
{
    // A window without an object name cannot map to a page. Example: help file
    // /app/data/help/index.html and a window named frmSQL give /app/data/help/frmSQL.html when
    // that file exists, else index.html itself.
    if (window && !window->objectName().isEmpty()) {
        const QString page = QFileInfo(g_helpFile).dir().filePath(window->objectName() + QStringLiteral(".html"));
        if (QFileInfo::exists(page))
            return page;
    }
    return g_helpFile;
}

} // namespace SharedCommands
