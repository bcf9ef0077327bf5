#include "ASPWizard.h"
#include "CatalogReports.h"
#include "CrossTabWindows.h"
#include "ExplorerWindows.h"
#include "ExportWindows.h"
#include "FormulaHelper.h"
#include "GridReportWindows.h"
#include "HostServices.h"
#include "HostToolWindows.h"
#include "InsUpdDelWiz.h"
#include "IsamSqliteTarget.h"
#include "OmbVersion.h"
#include "Ombrix40MainMod.h"
#include "OmbrixApplication.h"
#include "QueryDriver.h"
#include "QueryWizardWindows.h"
#include "RelationCandidatesSheet.h"
#include "ResultWindows.h"
#include "RoutineWindows.h"
#include "RunnerWindows.h"
#include "Startup.h"
#include "TTf2.h"
#include "WidgetUserPrompt.h"
#include "frmDocument.h"
#include "frmQueryDiagram.h"
#include "ombEditorCls.h"

#include <QApplication>
#include <QString>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler qtMessages = nullptr;

// Qt's X11 platform calls exit(1) right after this warning when the connection
// to the X server breaks (a desktop session that ends, a virtual display ended
// before the program). exit() would run the destructors of static objects
// while the application object, the windows and the event loop that called it
// are still there: the recent-file list then saved itself through QSettings
// after Qt's own statics were gone, and the program crashed on its way out.
// With no display left nothing more can be shown or asked, so it ends here at
// once, with Qt's status. Only this text tells the loss apart: the first-run
// stage (scripts/test-firstrun, its "display" way) ends the display under the
// program and fails on the crash that follows when Qt words it otherwise.
void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qtMessages)
        qtMessages(type, context, text);
    if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke"))) {
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The ODBC driver manager converts text with the C library's locale.
    std::setlocale(LC_ALL, "");
    // Before the first database is opened (see there).
    IsamSqliteTarget::configureLibrary();
    qtMessages = qInstallMessageHandler(onQtMessage);
    // Exceptions that leave a handler are shown, and the program goes on.
    OmbrixApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ombrix40"));
    QApplication::setOrganizationName(QStringLiteral("Ombrix"));
    QApplication::setApplicationVersion(QStringLiteral(OMB_VERSION_TEXT));
    WidgetUserPrompt prompt;
    UserPrompt::install(&prompt);
    // Ctrl+C and SIGTERM end the program in order, while its display is there.
    Ombrix40MainMod::endOnSignals();

    // Each module registers its commands and windows, the shell first.
    Ombrix40MainMod::registerShell();
    RunnerWindows::registerWindows();
    ResultWindows::registerWindows();
    frmDocument::registerWindow();
    frmQueryDiagram::registerWindow();
    TTf2::registerWindow();
    HostServices::registerServices();
    HostToolWindows::registerWindows();
    ASPWizard::registerWindow();
    QueryDriver::registerWindow();
    InsUpdDelWiz::registerWindows();
    CrossTabWindows::registerWindows();
    FormulaHelper::registerCommand();
    ExportWindows::registerWindows();
    GridReportWindows::registerWindows();
    CatalogReports::registerService();
    RelationCandidatesSheet::registerWindow();
    ExplorerWindows::registerWindows();
    QueryWizardWindows::registerWindows();
    RoutineWindows::registerWindows();

    StartupHooks hooks;
    hooks.createEditorAssist = [] { Ombrix40MainMod::EditorAssist = new ombEditorCls(); };
    const int result = Ombrix40MainMod::Main(QApplication::arguments(), hooks);
    UserPrompt::install(nullptr);
    return result;
}
