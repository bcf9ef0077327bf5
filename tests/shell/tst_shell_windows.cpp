#include "DatabaseConnection.h"
#include "ErrDisplay.h"
#include "HelpWindow.h"
#include "IHostJobLog.h"
#include "ISqlEditor.h"
#include "ModalHelpers.h"
#include "Ombrix40MainMod.h"
#include "OptionsApply.h"
#include "PageSetupDialog.h"
#include "ScopedSession.h"
#include "ScriptedUserPrompt.h"
#include "SharedCommands.h"
#include "SharedMenus.h"
#include "ShellUtilities.h"
#include "WidgetUserPrompt.h"
#include "frmAbout.h"
#include "frmMain.h"
#include "frmODBCLogon.h"
#include "frmOptions.h"
#include "frmProcPopup.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/Windows.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Ombrix40MainMod;

namespace {

void clearStartup()
{
    SettingsStore::deleteSetting("Ombrix40", "Startup");
    SettingsStore::deleteSetting("Ombrix Enterprise", "Settings");
    SettingsStore::deleteSetting("Ombrix Enterprise", "MRUFiles");
}

// Records what the options ask of the host job log.
class RecordingJobLog : public IHostJobLog
{
public:
    bool JobLogAvailable() const override { return available; }
    void setJobLogAvailable(bool a) override { available = a; }
    QString SPLIB() const override { return splib; }
    void setSPLIB(const QString &l) override { splib = l; }
    void LogonAndLoad() override { }
    bool EnableQAQQINI() override
    {
        calls << "EnableQAQQINI";
        return true;
    }
    void SetQAQQINIMessageDebug(bool on) override { calls << QString("MessageDebug %1").arg(on); }
    void SetQAQQINIForceJoinOrder(bool on) override { calls << QString("ForceJoinOrder %1").arg(on); }
    void SetQueryTimeOut(qint32 s) override { calls << QString("TimeOut %1").arg(s); }
    void RJobLog(const QString &, const QString &, const QString &) override { calls << "RJobLog"; }
    bool available = false;
    QString splib;
    QStringList calls;
};

} // namespace

TEST(ErrDisplayTest, ASecondReportOverwritesTheOneWindow)
{
    ErrDisplay::ErrDisp("Statement Prepare", "first", "42000", -204);
    ErrDisplay *w = ErrDisplay::instance();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "SQL Statement Error");
    EXPECT_EQ(w->findChild<QLineEdit *>("NativeError")->text(), "-204");
    ErrDisplay::ErrDisp("Input Error", "second", "", "");
    EXPECT_EQ(ErrDisplay::instance(), w);
    EXPECT_EQ(w->findChild<QLineEdit *>("Operation")->text(), "Input Error");
    EXPECT_EQ(w->findChild<QPlainTextEdit *>("Description")->toPlainText(), "second");
    EXPECT_EQ(w->findChild<QLineEdit *>("SQLState")->text(), "");
    EXPECT_EQ(w->findChild<QLineEdit *>("NativeError")->text(), "");
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    ErrDisplay::ErrDisp("again", "third", QVariant(), QVariant());
    EXPECT_TRUE(w->isVisible());
    ErrDisplay::unload();
    EXPECT_FALSE(ErrDisplay::exists());
}

TEST(CommandLineTest, OnlyAFirstArgumentOf1SelectsGenericMode)
{
    const struct
    {
        const char *line;
        bool as400;
    } cases[] = {
        { "", true },
        { "2", true },
        { "01", true },
        { "   1 x", false },
        { "1", false },
        { "1x", true },
        { "\"1\"", true },
        { "\t1\tfoo", false },
    };
    ScopedSession session;
    for (const auto &c : cases) {
        ReadCommandLine(c.line);
        EXPECT_EQ(session->AS400SpecificMode(), c.as400) << c.line;
    }
    const QStringList args = GetCommandLineArgs("a b c d e f g h i j k l", 10);
    ASSERT_EQ(args.size(), 11);
    EXPECT_EQ(args[0], "");
    EXPECT_EQ(args[10], "j");
}

TEST(LoadDisplaySettingsTest, DefaultsAndABadValueAffectOnlyItsOwnKey)
{
    clearStartup();
    ScopedSession session;
    int changes = 0;
    QObject::connect(&*session, &Session::optionsChanged, [&] { ++changes; });
    EXPECT_TRUE(LoadDisplaySettings().isEmpty());
    EXPECT_EQ(changes, 1);
    const SessionOptions &o = session->options();
    EXPECT_EQ(o.RowColor1, 16770017u);
    EXPECT_EQ(o.RowColor2, 16777215u);
    EXPECT_EQ(o.RecordsetCacheSize, 250);
    EXPECT_EQ(o.FixedBackColor, 14737632u);
    EXPECT_EQ(o.DiagramNTEFill, 15007690u);
    EXPECT_FALSE(o.ProcReturnsResultSet);

    SaveStartupSetting("Clr1", "not a colour");
    SaveStartupSetting("CurrentCacheSize", 100);
    SaveStartupSetting("ProcResults", true);
    const QStringList failed = LoadDisplaySettings();
    EXPECT_EQ(failed, QStringList { "Clr1" });
    EXPECT_EQ(session->options().RowColor1, 16770017u);
    EXPECT_EQ(session->options().RecordsetCacheSize, 100);
    EXPECT_TRUE(session->options().ProcReturnsResultSet);
}

TEST(OptionsTest, DialogShowsStoredValuesAndTheResultFollowsTheControls)
{
    clearStartup();
    ScopedSession session;
    LoadDisplaySettings();
    SaveStartupSetting("IsolationLevel", "RS");
    SaveStartupSetting("QueryTimeLimit", 30);
    SaveStartupSetting("PrivateQAQQINI", true);
    // out of range: no selection, no failure
    session.changeOptions([](SessionOptions &o) { o.GridLinesFixedStyle = 99; });
    frmOptions dlg;
    EXPECT_EQ(dlg.findChild<QLineEdit *>("txtQueryTimeLimit")->text(), "30");
    EXPECT_TRUE(dlg.findChild<QRadioButton *>("rbIsolationLevel_2")->isChecked());
    EXPECT_FALSE(dlg.findChild<QCheckBox *>("cbAutoCommit")->isChecked());
    EXPECT_TRUE(dlg.findChild<QCheckBox *>("cbUsePrivateQAQQINI")->isChecked());
    EXPECT_EQ(dlg.findChild<QComboBox *>("cboxGridLinesFixed")->currentIndex(), -1);
    EXPECT_EQ(dlg.findChild<QComboBox *>("cboxGridLines")->count(), 14);
    EXPECT_EQ(dlg.result().isolationLevel, "RS");

    // Autocommit wins over any selected level.
    dlg.findChild<QRadioButton *>("rbIsolationLevel_3")->setChecked(true);
    dlg.findChild<QCheckBox *>("cbAutoCommit")->setChecked(true);
    OptionsResult seen;
    QObject::connect(&dlg, &frmOptions::optionsAccepted, [&](const OptionsResult &r) { seen = r; });
    QTest::mouseClick(dlg.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(seen.isolationLevel, "AC");
    EXPECT_EQ(dlg.result().isolationLevel, "AC");

    // Autocommit cleared with *None chosen: commitment control at cursor stability.
    dlg.findChild<QCheckBox *>("cbAutoCommit")->setChecked(false);
    dlg.findChild<QRadioButton *>("rbIsolationLevel_0")->setChecked(true);
    EXPECT_EQ(dlg.result().isolationLevel, "CS");
    QTest::mouseClick(dlg.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(seen.isolationLevel, "CS");
    EXPECT_TRUE(dlg.findChild<QRadioButton *>("rbIsolationLevel_1")->isChecked());
}

TEST(OptionsTest, ALibraryNameTheHostRefusesIsNotAccepted)
{
    clearStartup();
    ScopedSession session;
    // The library is a host's: without one the box is disabled.
    session->setAS400SpecificMode(true);
    LoadDisplaySettings();
    frmOptions dlg;
    dlg.show();
    int accepted = 0;
    OptionsResult seen;
    QObject::connect(&dlg, &frmOptions::optionsAccepted, [&](const OptionsResult &r) {
        ++accepted;
        seen = r;
    });
    auto *library = dlg.findChild<QLineEdit *>("ProcedureLibrary");
    auto *ok = dlg.findChild<QPushButton *>("Command1");
    for (const char *refused : { "MY LIB", "", "   ", "1LIB", "LIB.X", "\"MYLIB\"", "ABCDEFGHIJK" }) {
        library->clear();
        QTest::keyClicks(library, refused);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(accepted, 0) << refused;
        EXPECT_TRUE(dlg.isVisible()) << refused;
        ASSERT_TRUE(ErrDisplay::exists());
        EXPECT_EQ(ErrDisplay::instance()->findChild<QLineEdit *>("Operation")->text(), "Input Error");
        EXPECT_TRUE(ErrDisplay::instance()
                        ->findChild<QPlainTextEdit *>("Description")
                        ->toPlainText()
                        .contains("Stored Procedures Library"))
            << refused;
    }
    ErrDisplay::unload();
    // A name typed in lower case is the host's name in capitals.
    library->clear();
    QTest::keyClicks(library, " mylib ");
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(seen.procedureLibrary, "MYLIB");
    EXPECT_FALSE(ErrDisplay::exists());
}

TEST(OptionsTest, WithoutAHostTheHostsOptionsAreDisabledAndSayWhy)
{
    clearStartup();
    // What only a host acts on, in the logon dialog and the options dialog; the
    // isolation level and the time limit act on every connection.
    const QStringList logonHostOnly { "cbUsePrivateQAQQINI", "cbQAQQINIMessageDebug" };
    const QStringList logonLive { "cbAutoCommit", "txtQueryTimeLimit", "txtUID", "cboDSNList" };
    const QStringList optionsHostOnly { "ProcedureLibrary", "Text2", "Frame3", "cbUsePrivateQAQQINI",
        "cbQAQQINIMessageDebug", "cbQAQQINIForceJoinOrder", "cbOpStatLim", "OptStatLimText", "Text3", "Text6" };
    const QStringList optionsLive { "rbIsolationLevel_1", "cbAutoCommit", "txtQueryTimeLimit", "optProcResultSet",
        "DiagramSkipChars", "cboxGridLines" };
    for (const bool host : { false, true }) {
        ScopedSession session;
        session->setAS400SpecificMode(host);
        LoadDisplaySettings();
        frmODBCLogon logon;
        frmOptions options;
        const auto check = [host](QWidget *dialog, const QStringList &hostOnly, const QStringList &live) {
            for (const QString &name : hostOnly) {
                auto *w = dialog->findChild<QWidget *>(name);
                ASSERT_NE(w, nullptr) << name.toStdString();
                EXPECT_EQ(w->isEnabledTo(dialog), host) << name.toStdString();
                EXPECT_EQ(w->toolTip(), host ? QString() : SharedMenus::needsHostText()) << name.toStdString();
            }
            for (const QString &name : live) {
                auto *w = dialog->findChild<QWidget *>(name);
                ASSERT_NE(w, nullptr) << name.toStdString();
                EXPECT_TRUE(w->isEnabledTo(dialog)) << name.toStdString() << " host " << host;
            }
        };
        check(&logon, logonHostOnly, logonLive);
        check(&options, optionsHostOnly, optionsLive);
        // The library's label goes with its box.
        auto *form = qobject_cast<QFormLayout *>(
            options.findChild<QLineEdit *>("ProcedureLibrary")->parentWidget()->layout()->itemAt(0)->layout());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->labelForField(options.findChild<QLineEdit *>("ProcedureLibrary"))->isEnabledTo(&options), host);
    }

    // Without a host, a stored library the host would refuse does not block OK:
    // the user could not mend the disabled box, and it is kept as it was.
    ScopedSession session;
    SaveStartupSetting("ProcedureLibrary", "MY LIB");
    LoadDisplaySettings();
    frmOptions dlg;
    int accepted = 0;
    OptionsResult seen;
    QObject::connect(&dlg, &frmOptions::optionsAccepted, [&](const OptionsResult &r) {
        ++accepted;
        seen = r;
    });
    QTest::mouseClick(dlg.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(seen.procedureLibrary, "MY LIB");
    EXPECT_FALSE(ErrDisplay::exists());
}

TEST(OptionsTest, ApplyingStoresAndAppliesEveryValue)
{
    clearStartup();
    ScopedSession session;
    LoadDisplaySettings();
    session->setAS400SpecificMode(true);
    QList<int> levels;
    QStringList statements;
    RecordingJobLog log;
    OptionsTarget target;
    target.setIsolationLevel = [&](int v) { levels << v; };
    target.execute = [&](const QString &sql) {
        statements << sql;
        if (sql.startsWith("CALL"))
            throw std::runtime_error("CPF0006 errors occurred in command");
    };
    target.jobLog = &log;

    OptionsResult o;
    o.isolationLevel = "RS";
    o.procedureLibrary = "MYLIB";
    o.skipChars = "three";
    o.rowColor1 = 0x0000FF;
    o.rowColor2 = 0x00FF00;
    o.usePrivateQAQQINI = true;
    o.messageDebug = true;
    o.queryTimeLimit = "*Nomax";
    o.gridLines = 4;
    o.gridLinesFixed = 12;
    session.changeOptions([](SessionOptions &so) { so.SkipCharCount = 2; });
    int changes = 0;
    QObject::connect(&*session, &Session::optionsChanged, [&] { ++changes; });
    const QStringList errors = ApplyOptions(o, target);

    EXPECT_EQ(levels, QList<int> { 4096 });
    ASSERT_GE(statements.size(), 2);
    EXPECT_EQ(statements[0], "set transaction isolation level RS");
    EXPECT_EQ(statements[1], "CALL QSYS.QCMDEXC('QSYS/CHGJOB INQMSGRPY(*DFT)',0000000027.00000)");
    EXPECT_EQ(GetStartupSetting("IsolationLevel", "AC"), "RS");
    EXPECT_EQ(log.splib, "MYLIB");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(session->options().SkipCharCount, 2); // text in the box keeps the count
    EXPECT_EQ(GetStartupSetting("Clr1", 0), QString::number(0x0000FF));
    EXPECT_EQ(session->options().RowColor2, 0x00FF00u);
    EXPECT_EQ(session->options().GridLinesFixedStyle, 12);
    EXPECT_EQ(session->options().QueryTimeLimitSecs, 0);
    EXPECT_EQ(GetStartupSetting("QueryTimeLimit", 5), "0");
    // No limit reaches the server job too.
    EXPECT_EQ(log.calls, (QStringList { "EnableQAQQINI", "MessageDebug 1", "ForceJoinOrder 0", "TimeOut 0" }));
    // Failures are reported, not swallowed, and every later step still ran.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("Skip Characters"));
    EXPECT_TRUE(errors[1].contains("CPF0006"));

    OptionsResult big = o;
    big.queryTimeLimit = "99999999999";
    big.skipChars = "4";
    session.changeOptions([](SessionOptions &so) { so.QueryTimeLimitSecs = 30; });
    ApplyOptions(big, target);
    EXPECT_EQ(session->options().QueryTimeLimitSecs, 30);
    EXPECT_EQ(session->options().SkipCharCount, 4);
    EXPECT_EQ(adoIsolationValue("AC"), 256);
    EXPECT_EQ(adoIsolationValue("RR"), 65536);
    EXPECT_EQ(adoIsolationValue("XX"), -1);
    EXPECT_EQ(isolationStatement("AC"), "set transaction isolation level NC");
}

TEST(ProcPopupTest, TheCloseBoxKeepsAndStoresTheChoice)
{
    clearStartup();
    ScopedSession session;
    {
        frmProcPopup popup;
        popup.show();
        popup.findChild<QRadioButton *>("optProcResultSet")->setChecked(true);
        popup.close();
    }
    EXPECT_TRUE(session->options().ProcReturnsResultSet);
    EXPECT_EQ(GetStartupSetting("ProcResults", false), "True");
    frmProcPopup again;
    EXPECT_TRUE(again.findChild<QRadioButton *>("optProcResultSet")->isChecked());
}

namespace {

// An SQL editor that records what the frame asks of it.
class RecordingEditor : public ISqlEditor
{
public:
    RecordingEditor(QStringList *log, bool readable)
        : m_log(log)
        , m_readable(readable)
    {
    }
    bool OpenFile(const QString &path) override
    {
        *m_log << "open " + path;
        return m_readable;
    }
    void setScript(const QString &text) override { *m_log << "text " + text; }
    void Unload() override { *m_log << "unload"; }

private:
    QStringList *m_log;
    bool m_readable;
};

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearStartup();
        // The shell's own commands, as start-up registers them.
        SharedCommands::registerCommands(&registrations);
        RecentFiles = std::make_unique<mruListClass>();
        frame = new frmMain;
        MainFrame = frame;
    }
    void TearDown() override
    {
        delete frame;
        MainFrame = nullptr;
        RecentFiles.reset();
    }
    QAction *action(const char *name) { return frame->findChild<QAction *>(name); }
    // Registers an editor factory whose editors record into editorLog and can
    // read a file when readable is set.
    void registerEditors()
    {
        Windows::registerFactory<ISqlEditor>(
            [this]() -> ISqlEditor * {
                editors.push_back(std::make_unique<RecordingEditor>(&editorLog, readable));
                return editors.back().get();
            },
            &registrations);
    }
    // Everything the test registers goes with this, before the next test.
    QObject registrations;
    frmMain *frame = nullptr;
    ScriptedUserPrompt prompt;
    std::vector<std::unique_ptr<RecordingEditor>> editors;
    QStringList editorLog;
    bool readable = true;
};
} // namespace

TEST_F(FrameTest, MenusCarryTheirCaptionsAndUnbuiltWindowsAreDisabled)
{
    EXPECT_EQ(frame->windowTitle(), "Ombrix 4.0 Enterprise Edition");
    ASSERT_NE(action("mnuHelpAbout"), nullptr);
    EXPECT_EQ(action("mnuHelpAbout")->text(), "&About ");
    EXPECT_EQ(action("mnuEnvironmentRecycle")->text(), "Recycle DB Connection");
    EXPECT_FALSE(action("mnuToolsWizardSelect")->isEnabled());
    EXPECT_FALSE(action("mnuToolsImportWizard")->isVisible());
    // Where the item shows (the formula editor, parameter dialog, explorer) it
    // is disabled and says why: no import wizard is built.
    {
        QWidget owner;
        QMenu *tools = SharedMenus::buildToolsMenu(&owner, SharedMenus::WindowKind::Explorer);
        QAction *import = SharedMenus::findItem({ tools }, "mnuToolsImportWizard");
        ASSERT_NE(import, nullptr);
        EXPECT_TRUE(import->isVisible());
        EXPECT_FALSE(import->isEnabled());
        EXPECT_FALSE(import->toolTip().isEmpty());
        EXPECT_TRUE(tools->toolTipsVisible());
    }
    EXPECT_FALSE(action("mnuFileSave")->isEnabled());
    EXPECT_TRUE(action("mnuHelpContents")->isEnabled());
    EXPECT_EQ(frame->menuBar()->actions().size(), 6);

    // The item follows its command as soon as a module registers it, and again when it goes.
    int opened = 0;
    Commands::registerHandler(
        CommandId::StartQueryWizard, [&] { ++opened; }, &registrations);
    EXPECT_TRUE(action("mnuToolsWizardSelect")->isEnabled());
    action("mnuToolsWizardSelect")->trigger();
    EXPECT_EQ(opened, 1);
    Commands::unregisterHandler(CommandId::StartQueryWizard);
    EXPECT_FALSE(action("mnuToolsWizardSelect")->isEnabled());
    action("mnuToolsWizardSelect")->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(FrameTest, EveryWindowsItemsFollowTheirCommandAndAWindowKeepsItsOwnItemOff)
{
    QWidget explorer;
    QWidget editor;
    QMenu *explorerTools = SharedMenus::buildToolsMenu(&explorer, SharedMenus::WindowKind::Explorer);
    QMenu *editorTools = SharedMenus::buildToolsMenu(&editor, SharedMenus::WindowKind::SqlEditor);
    auto item = [](QMenu *menu, const char *name) { return menu->findChild<QAction *>(name); };
    const struct
    {
        const char *item;
        CommandId command;
        bool offInExplorer;
        bool offInEditor;
    } cases[] = {
        { "mnuToolsColumnsExplorer", CommandId::ShowDatabaseExplorer, true, false },
        { "mnuToolsSQLEditor", CommandId::NewSqlEditor, false, true },
        { "mnuToolsDrivenQuery", CommandId::ShowDrivenQuery, false, false },
        { "mnuToolsOptions", CommandId::ShowOptions, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(item(explorerTools, c.item));
        ASSERT_TRUE(item(editorTools, c.item));
        EXPECT_FALSE(item(explorerTools, c.item)->isEnabled());
        EXPECT_FALSE(item(editorTools, c.item)->isEnabled());
        int runs = 0;
        Commands::registerHandler(
            c.command, [&runs] { ++runs; }, &registrations);
        EXPECT_EQ(item(explorerTools, c.item)->isEnabled(), !c.offInExplorer);
        EXPECT_EQ(item(editorTools, c.item)->isEnabled(), !c.offInEditor);
        if (!c.offInEditor) {
            item(editorTools, c.item)->trigger();
            EXPECT_EQ(runs, 1);
        }
        // Opening the menu reads availability again; an item that is off here stays off.
        emit explorerTools->aboutToShow();
        EXPECT_EQ(item(explorerTools, c.item)->isEnabled(), !c.offInExplorer);
        Commands::unregisterHandler(c.command);
        EXPECT_FALSE(item(explorerTools, c.item)->isEnabled());
        EXPECT_FALSE(item(editorTools, c.item)->isEnabled());
    }
}

TEST_F(FrameTest, AConditionIsReadAgainWhenAMenuOpens)
{
    bool open = false;
    Commands::registerHandler(
        CommandId::ShowDrivenQuery, [] {}, &registrations, [&open] { return open; });
    QAction *item = action("mnuToolsDrivenQuery");
    EXPECT_FALSE(item->isEnabled());
    open = true;
    emit frame->findChild<QMenu *>("mnuTools")->aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    open = false;
    emit frame->findChild<QMenu *>("mnuTools")->aboutToShow();
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(FrameTest, TheDatabaseExplorerOpensUnderTheBusyCursor)
{
    int busyWhileOpening = -1;
    SharedCommands::registerDatabaseExplorer([&] { busyWhileOpening = BusyDepth(); }, &registrations);
    ASSERT_TRUE(action("mnuToolsColumnsExplorer")->isEnabled());
    action("mnuToolsColumnsExplorer")->trigger();
    EXPECT_EQ(busyWhileOpening, 1);
    EXPECT_EQ(BusyDepth(), 0);
    // A failing open still ends the busy cursor.
    SharedCommands::registerDatabaseExplorer([] { throw std::runtime_error("no catalog"); }, &registrations);
    EXPECT_THROW(Commands::run(CommandId::ShowDatabaseExplorer), std::runtime_error);
    EXPECT_EQ(BusyDepth(), 0);
    SharedCommands::registerDatabaseExplorer(nullptr);
    EXPECT_FALSE(action("mnuToolsColumnsExplorer")->isEnabled());
}

TEST_F(FrameTest, RecentFilesAppearAsNumberedItems)
{
    EXPECT_FALSE(action("mnuFileBar4")->isVisible());
    ASSERT_NE(action("mnuMRU_0"), nullptr); // item 0 exists from the start, hidden and disabled
    EXPECT_FALSE(action("mnuMRU_0")->isVisible());
    EXPECT_FALSE(action("mnuMRU_0")->isEnabled());
    EXPECT_EQ(action("mnuMRU_0")->text(), "");
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << dir.path() + QString("/s%1.sql").arg(i);
        QFile f(files.last());
        f.open(QIODevice::WriteOnly);
    }
    for (const QString &f : files)
        RecentFiles->AddMRUItem(f);
    frame->RefreshMruMenu();
    EXPECT_TRUE(action("mnuFileBar4")->isVisible());
    EXPECT_EQ(action("mnuMRU_0")->text(), "&1 " + files[2]);

    // File Open is on while an editor module can open a file.
    frame->mdiArea()->subWindowActivated(nullptr);
    EXPECT_FALSE(action("mnuFileOpen")->isEnabled());

    registerEditors();
    frame->mdiArea()->subWindowActivated(nullptr);
    EXPECT_TRUE(action("mnuFileOpen")->isEnabled());
    frame->openRecentItem(2); // the third item
    EXPECT_EQ(editorLog, QStringList { "open " + files[0] });
    EXPECT_EQ(action("mnuMRU_0")->text(), "&1 " + files[0]);

    // File Open through the lent dialog: cancelled opens nothing; a choice opens and joins the list.
    prompt.cancelOpen();
    frame->FileOpen();
    ASSERT_EQ(prompt.kinds(), QList<ScriptedUserPrompt::Kind> { ScriptedUserPrompt::Kind::OpenFile });
    EXPECT_EQ(prompt.fileDialogs().at(0).title, "Open");
    EXPECT_EQ(prompt.fileDialogs().at(0).filter, "SQL Files (*.SQL)|*.SQL");
    EXPECT_EQ(editorLog.size(), 1);
    const QString chosen = dir.path() + "/chosen.sql";
    QFile(chosen).open(QIODevice::WriteOnly);
    prompt.chooseOpen(chosen);
    frame->FileOpen();
    EXPECT_EQ(editorLog.last(), "open " + chosen);
    EXPECT_EQ(RecentFiles->ReturnMRUList().first(), chosen);

    // An editor that cannot read its file goes again.
    readable = false;
    editorLog.clear();
    frame->openRecentItem(0);
    EXPECT_EQ(editorLog, (QStringList { "open " + chosen, "unload" }));
}

TEST_F(FrameTest, ArrangementCodesAndPlacement)
{
    frame->resize(800, 600);
    frame->show();
    QList<QMdiSubWindow *> subs;
    for (int i = 0; i < 3; ++i) {
        auto *w = new QWidget;
        w->setWindowTitle(QString("child %1").arg(i));
        subs << frame->addChild(w);
        subs.last()->resize(200, 150);
        subs.last()->show();
    }
    const QRect area = frame->mdiArea()->viewport()->rect();
    frame->Arrange(1);
    for (auto *s : subs)
        EXPECT_EQ(s->width(), area.width());
    EXPECT_EQ(subs[1]->y(), area.height() / 3);
    frame->Arrange(2);
    for (auto *s : subs)
        EXPECT_EQ(s->height(), area.height());
    EXPECT_EQ(subs[2]->x(), 2 * (area.width() / 3));
    frame->Arrange(0);
    EXPECT_LT(subs[0]->x(), subs[2]->x());
    subs[0]->showMinimized();
    subs[1]->showMinimized();
    frame->Arrange(3);
    EXPECT_EQ(subs[0]->y() + subs[0]->height(), area.height());
    EXPECT_EQ(subs[1]->x(), subs[0]->x() + subs[0]->width());

    frame->setGeometry(100, 120, 640, 480);
    frame->savePlacement();
    frmMain second;
    EXPECT_EQ(second.geometry(), QRect(100, 120, 640, 480));
}

TEST_F(FrameTest, DefaultPlacementAndUnavailableJobLog)
{
    // With no placement saved the frame takes nine tenths of the screen, centred.
    const QRect screen = frame->screen()->availableGeometry();
    EXPECT_EQ(frame->geometry().size(), QSize(screen.width() * 9 / 10, screen.height() * 9 / 10));
    EXPECT_LE(std::abs(frame->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(frame->geometry().center().y() - screen.center().y()), 1);
    // Without a viewer the item is disabled.
    EXPECT_FALSE(action("mnuEnvironmentJobLogViewer")->isEnabled());

    // With one, the item follows the job log's availability; asked for while
    // the job log is not available, the frame says so.
    int opened = 0;
    bool available = false;
    ScopedSession session;
    Commands::registerHandler(
        CommandId::ShowJobLogViewer, [&] { ++opened; }, &registrations, [&available] { return available; });
    EXPECT_FALSE(action("mnuEnvironmentJobLogViewer")->isEnabled());
    prompt.answer(UserPrompt::Ok);
    frame->JoblogViewer();
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "Job log viewer not available");
    EXPECT_EQ(prompt.questions().at(0).title, programTitle());
    EXPECT_EQ(opened, 0);
    // The viewer needs a host connection at all.
    session->setAS400SpecificMode(true);
    available = true;
    Commands::refresh();
    ASSERT_TRUE(action("mnuEnvironmentJobLogViewer")->isEnabled());
    action("mnuEnvironmentJobLogViewer")->trigger();
    frame->JoblogViewer();
    EXPECT_EQ(opened, 2);
}

TEST_F(FrameTest, ChildrenOpenInsideTheWorkspaceAndFixedWindowsKeepTheirSize)
{
    frame->show();
    QCoreApplication::processEvents();
    const QSize area = frame->mdiArea()->viewport()->size();
    // A child wider and taller than the workspace, placed left of it.
    auto *wide = new QWidget;
    wide->resize(area.width() + 300, area.height() + 200);
    QMdiSubWindow *wideSub = frame->addChild(wide);
    wideSub->move(-150, 20);
    wideSub->show();
    QCoreApplication::processEvents();
    const QRect inside(QPoint(0, 0), area);
    EXPECT_TRUE(inside.contains(wideSub->geometry())) << wideSub->geometry().x() << "," << wideSub->geometry().y()
                                                      << " " << wideSub->width() << "x" << wideSub->height();

    // While a maximised child is active, a window that cannot be maximised opens at its own size.
    wideSub->showMaximized();
    QCoreApplication::processEvents();
    auto *fixed = new QWidget;
    fixed->setFixedSize(240, 160);
    QMdiSubWindow *fixedSub = frame->addChild(fixed);
    fixedSub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    fixedSub->show();
    frame->mdiArea()->setActiveSubWindow(fixedSub);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fixedSub->isMaximized());
    EXPECT_EQ(fixed->size(), QSize(240, 160));
}

TEST_F(FrameTest, HelpContentsOpenInTheProgramsOwnHelpWindow)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("index.html");
    const QString other = dir.filePath("other.html");
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><h1>Logging on</h1><a href=\"other.html\">more</a></body></html>");
        QFile g(other);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("<html><body><h1>Other page</h1></body></html>");
    }
    SharedCommands::setHelpFile(page);
    ErrDisplay::unload();
    frame->show();
    action("mnuHelpContents")->trigger();
    EXPECT_FALSE(ErrDisplay::exists());
    auto *help = frame->findChild<HelpWindow *>("frmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), "Ombrix Help");
    EXPECT_TRUE(help->browser()->toPlainText().contains("Logging on"));
    EXPECT_EQ(frame->mdiArea()->activeSubWindow()->widget(), help);
    // Links move within the window; Back returns.
    help->browser()->setSource(QUrl::fromLocalFile(other));
    EXPECT_TRUE(help->browser()->toPlainText().contains("Other page"));
    help->findChild<QAction *>("HelpBack")->trigger();
    EXPECT_TRUE(help->browser()->toPlainText().contains("Logging on"));
    // A second request brings the same window forward.
    action("mnuHelpContents")->trigger();
    EXPECT_EQ(frame->findChildren<HelpWindow *>().size(), 1);
    // The browser stays an option.
    ASSERT_NE(help->findChild<QAction *>("HelpBrowser"), nullptr);
    QAction *prefer = help->findChild<QAction *>("HelpPreferBrowser");
    ASSERT_NE(prefer, nullptr);
    prefer->setChecked(true);
    EXPECT_EQ(GetStartupSetting("HelpInBrowser", ""), "True");
    prefer->setChecked(false);
    EXPECT_EQ(GetStartupSetting("HelpInBrowser", ""), "False");
    SharedCommands::setHelpFile(QString());
}

TEST(HelpSearchTest, APageMatchesWhenItsTextHoldsEveryWord)
{
    QTemporaryDir dir;
    const auto write = [&dir](const char *name, const QByteArray &html) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html);
    };
    write("joins.html",
        "<html><head><title>Joining Tables</title></head><body>An inner JOIN matches rows; "
        "ORDER BY sorts them.</body></html>");
    write("order.html", "<html><head><title>Sorting</title></head><body>Order by a column.</body></html>");
    // The word only in the markup (a link and a class), not in the text.
    write("links.html", "<html><body><a href=\"join.html\" class=\"order\">More</a></body></html>");
    write("notes.txt", "join order");
    write("caf\xc3\xa9.html", "<html><body>Caf\xc3\xa9 au lait and a join</body></html>");

    const struct
    {
        const char *words;
        QStringList titles;
    } cases[] = {
        { "join", { "café", "Joining Tables" } },
        { "ORDER", { "Joining Tables", "Sorting" } },
        { "  join   order ", { "Joining Tables" } },
        { "join sorting", {} },
        { "CAFÉ", { "café" } },
        { "href", {} },
        { "more", { "links" } },
        { "   ", {} },
    };
    for (const auto &c : cases) {
        QStringList titles;
        for (const HelpWindow::Topic &t : HelpWindow::searchPages(dir.path(), QString::fromUtf8(c.words))) {
            titles << t.title;
            EXPECT_TRUE(QFileInfo(t.path).isAbsolute());
        }
        EXPECT_EQ(titles, c.titles) << c.words;
    }
}

TEST_F(FrameTest, TheFramesHelpSearchOpensTheSearchPageInItsWorkspace)
{
    // Without help the search says so, as the contents do.
    SharedCommands::setHelpFile(QString());
    ErrDisplay::unload();
    frame->show();
    ASSERT_TRUE(QMetaObject::invokeMethod(frame, "HelpSearch"));
    ASSERT_TRUE(ErrDisplay::exists());
    EXPECT_EQ(ErrDisplay::instance()->findChild<QLineEdit *>("Operation")->text(), "Program Exception");
    EXPECT_EQ(ErrDisplay::instance()->findChild<QPlainTextEdit *>("Description")->toPlainText(),
        "Unable to display Help Contents. There is no Help associated with this project.");
    EXPECT_EQ(frame->findChild<HelpWindow *>("frmHelp"), nullptr);
    ErrDisplay::unload();

    QTemporaryDir dir;
    const QString index = dir.filePath("index.html");
    {
        QFile f(index);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>Contents</title></head><body><h1>Contents</h1></body></html>");
        QFile g(dir.filePath("frmDocument.html"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("<html><head><title>SQL Editor</title></head><body>Press F5 to run a statement.</body></html>");
    }
    SharedCommands::setHelpFile(index);
    ASSERT_TRUE(QMetaObject::invokeMethod(frame, "HelpSearch"));
    EXPECT_FALSE(ErrDisplay::exists());
    auto *help = frame->findChild<HelpWindow *>("frmHelp");
    ASSERT_NE(help, nullptr);
    // The frame owns it: a child of its workspace, in front, the search page showing.
    EXPECT_EQ(frame->mdiArea()->activeSubWindow()->widget(), help);
    EXPECT_TRUE(help->searchPage()->isVisible());
    EXPECT_TRUE(help->findChild<QAction *>("HelpSearch")->isChecked());
    EXPECT_TRUE(help->browser()->toPlainText().contains("Contents"));
    auto *field = help->findChild<QLineEdit *>("txtSearch");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(help->focusWidget(), field);

    QTest::keyClicks(field, "f5 STATEMENT");
    QTest::keyClick(field, Qt::Key_Return);
    auto *topics = help->findChild<QListWidget *>("lstTopics");
    ASSERT_EQ(topics->count(), 1);
    EXPECT_EQ(topics->item(0)->text(), "SQL Editor");
    EXPECT_EQ(help->findChild<QLabel *>("lblFound")->text(), "Topics found: 1");
    // The first topic shows, its first word found.
    EXPECT_TRUE(help->browser()->toPlainText().contains("Press F5"));
    EXPECT_EQ(help->browser()->textCursor().selectedText(), "F5");

    // A second search brings the same window forward; the button lists too.
    ASSERT_TRUE(QMetaObject::invokeMethod(frame, "HelpSearch"));
    EXPECT_EQ(frame->findChildren<HelpWindow *>().size(), 1);
    field->setText("nowhere");
    QTest::mouseClick(help->findChild<QPushButton *>("cmdListTopics"), Qt::LeftButton);
    EXPECT_EQ(topics->count(), 0);
    EXPECT_EQ(help->findChild<QLabel *>("lblFound")->text(), "Topics found: 0");
    SharedCommands::setHelpFile(QString());
}

TEST_F(FrameTest, GeneratedStatementsGoToTheClipboardAndANewEditor)
{
    registerEditors();
    frame->IQW_Finished("SELECT A\r\nFROM T");
    frame->IQW_Finished("SELECT B\r\nFROM T");
    EXPECT_EQ(editors.size(), 2u);
    EXPECT_EQ(editorLog, (QStringList { "text SELECT A\r\nFROM T ;", "text SELECT B\r\nFROM T ;" }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "SELECT B\r\nFROM T");
}

TEST_F(FrameTest, ExitFromAnyWindowClosesTheFrameFirst)
{
    registerConnectionCommands(&registrations);
    int shutdowns = 0;
    QObject::connect(frame, &frmMain::closed, [&] { ++shutdowns; });
    // A child that refuses to close (an editor whose save was abandoned) keeps the program running.
    struct Stubborn : QWidget
    {
        bool refuse = true;
        void closeEvent(QCloseEvent *e) override { refuse ? e->ignore() : e->accept(); }
    };
    auto *child = new Stubborn;
    frame->addChild(child)->show();
    frame->show();
    Commands::run(CommandId::ShutdownProgram);
    EXPECT_EQ(shutdowns, 0);
    EXPECT_TRUE(frame->isVisible());
    child->refuse = false;
    Commands::run(CommandId::ShutdownProgram);
    EXPECT_EQ(shutdowns, 1);
}

TEST_F(FrameTest, AboutBoxIsOneSharedChild)
{
    frame->show();
    action("mnuHelpAbout")->trigger();
    Commands::run(CommandId::ShowAbout);
    int abouts = 0;
    for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
        if (qobject_cast<frmAbout *>(s->widget()))
            ++abouts;
    EXPECT_EQ(abouts, 1);
    auto *about = frame->findChild<frmAbout *>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Ombrix Enterprise");
    EXPECT_EQ(about->findChild<QLabel *>("lblVersion")->text(), "Version 4.2.26");
    prompt.answer(UserPrompt::Ok);
    QTest::mouseClick(about->findChild<QPushButton *>("cmdSysInfo"), Qt::LeftButton);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "System Information Is Unavailable At This Time");
    EXPECT_EQ(prompt.questions().at(0).title, programTitle());
}

// ---- the program's own prompt --------------------------------------------------

namespace {

// Shows what the widget prompt puts up, over a window of its own that is active.
class WidgetUserPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.setWindowTitle("owner");
        m_window.show();
        activate();
    }
    // Closing a dialog need not give the activation back on this platform.
    void activate()
    {
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }
    QWidget m_window;
    WidgetUserPrompt m_prompt;
};

struct BoxCase
{
    UserPrompt::Buttons buttons;
    UserPrompt::Icon icon;
    UserPrompt::Button defaultButton;
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::Icon shownIcon;
    QMessageBox::StandardButton click;
    UserPrompt::Answer answer;
};

} // namespace

TEST_F(WidgetUserPromptTest, AMessageBoxShowsTheQuestionAsAskedAndReturnsTheButtonClicked)
{
    const BoxCase cases[] = {
        { UserPrompt::Ok, UserPrompt::Icon::Information, UserPrompt::NoButton, QMessageBox::Ok,
            QMessageBox::Information, QMessageBox::Ok, UserPrompt::Ok },
        { UserPrompt::Yes | UserPrompt::No, UserPrompt::Icon::Question, UserPrompt::NoButton,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No, UserPrompt::No },
        { UserPrompt::Yes | UserPrompt::No, UserPrompt::Icon::Question, UserPrompt::NoButton,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::Yes, UserPrompt::Yes },
        { UserPrompt::Ok | UserPrompt::Cancel, UserPrompt::Icon::Question, UserPrompt::Cancel,
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question, QMessageBox::Cancel, UserPrompt::Cancel },
        { UserPrompt::Ok, UserPrompt::Icon::Warning, UserPrompt::NoButton, QMessageBox::Ok, QMessageBox::Warning,
            QMessageBox::Ok, UserPrompt::Ok },
        { UserPrompt::Ok, UserPrompt::Icon::Critical, UserPrompt::NoButton, QMessageBox::Ok, QMessageBox::Critical,
            QMessageBox::Ok, UserPrompt::Ok },
        { UserPrompt::Ok, UserPrompt::Icon::None, UserPrompt::NoButton, QMessageBox::Ok, QMessageBox::NoIcon,
            QMessageBox::Ok, UserPrompt::Ok },
    };
    int n = 0;
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(n++);
        activate();
        QString text, title;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QAbstractButton *defaultButton = nullptr;
        QAbstractButton *expectedDefault = nullptr;
        QWidget *parent = nullptr;
        bool seen = false;
        whenModalOpens([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            seen = true;
            text = box->text();
            title = box->windowTitle();
            buttons = box->standardButtons();
            icon = box->icon();
            parent = box->parentWidget();
            defaultButton = box->defaultButton();
            expectedDefault = box->button(QMessageBox::Cancel);
            box->button(c.click)->click();
        });
        const UserPrompt::Answer answer = m_prompt.ask({ .text = "Cancel executing this statement?",
            .title = "Ombrix Enterprise",
            .buttons = c.buttons,
            .icon = c.icon,
            .defaultButton = c.defaultButton });
        ASSERT_TRUE(seen);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(text, "Cancel executing this statement?");
        EXPECT_EQ(title, "Ombrix Enterprise");
        EXPECT_EQ(buttons, c.shownButtons);
        EXPECT_EQ(icon, c.shownIcon);
        EXPECT_EQ(parent, &m_window);
        if (c.defaultButton == UserPrompt::Cancel) {
            EXPECT_EQ(defaultButton, expectedDefault);
        }
    }
}

TEST_F(WidgetUserPromptTest, FileDialogsOfferTheFilterAndFileAndReturnTheChoice)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("REPORT.SQL");
    QFile(existing).open(QIODevice::WriteOnly);
    for (bool save : { false, true }) {
        SCOPED_TRACE(save ? "save" : "open");
        activate();
        // Save is given a new name: an existing one would ask to replace it first.
        const QString typed = save ? dir.filePath("NEW.SQL") : existing;
        QString title, selectedFilter, folder;
        QStringList filters;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QWidget *parent = nullptr;
        whenModalOpens([&](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            if (!dlg) {
                w->close();
                return;
            }
            title = dlg->windowTitle();
            filters = dlg->nameFilters();
            selectedFilter = dlg->selectedNameFilter();
            folder = dlg->directory().absolutePath();
            mode = dlg->acceptMode();
            parent = dlg->parentWidget();
            dlg->findChild<QLineEdit *>("fileNameEdit")->setText(typed);
            static_cast<QDialog *>(dlg)->accept();
            if (dlg->isVisible())
                dlg->reject();
        });
        const UserPrompt::FileDialogSpec spec { .title = save ? "Save As" : "Open",
            .filter = "Text (*.TXT;*.LST)|*.TXT;*.LST|SQL Files (*.SQL)|*.SQL",
            .filterIndex = 2,
            .initialFolder = dir.path() };
        const std::optional<QString> chosen = save ? m_prompt.saveFile(spec) : m_prompt.openFile(spec);
        EXPECT_EQ(chosen, typed);
        EXPECT_EQ(title, save ? "Save As" : "Open");
        EXPECT_EQ(filters, (QStringList { "Text (*.TXT *.LST)", "SQL Files (*.SQL)" }));
        EXPECT_EQ(selectedFilter, "SQL Files (*.SQL)");
        EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
        EXPECT_EQ(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_EQ(parent, &m_window);
    }

    // A file name offered starts the dialog on it; a cancel returns nothing.
    QStringList offered;
    whenModalOpens([&](QWidget *w) {
        if (auto *dlg = qobject_cast<QFileDialog *>(w))
            offered = dlg->selectedFiles();
        static_cast<QDialog *>(w)->reject();
    });
    EXPECT_EQ(m_prompt.saveFile({ .title = "Save", .filter = "SQL Files (*.SQL)|*.SQL", .fileName = existing }),
        std::nullopt);
    EXPECT_EQ(offered, QStringList { existing });
}

TEST_F(WidgetUserPromptTest, ThePrinterDialogOffersThePrintersRangeAndPageSetupHasItsTitle)
{
    QPrinter printer;
    printer.setFromTo(1, 5);
    int minPage = 0, maxPage = 0;
    bool pageRange = false;
    whenModalOpens([&](QWidget *w) {
        if (auto *dlg = qobject_cast<QPrintDialog *>(w)) {
            minPage = dlg->minPage();
            maxPage = dlg->maxPage();
            pageRange = dlg->testOption(QAbstractPrintDialog::PrintPageRange);
        }
        static_cast<QDialog *>(w)->reject();
    });
    EXPECT_FALSE(m_prompt.printer(printer));
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 5);
    EXPECT_TRUE(pageRange);

    // A real printer gets the platform's dialog, the PDF target (no printer installed) the program's own.
    QString title;
    whenModalOpens([&](QWidget *w) {
        if (printer.outputFormat() == QPrinter::NativeFormat ? qobject_cast<QPageSetupDialog *>(w) != nullptr
                                                             : qobject_cast<PageSetupDialog *>(w) != nullptr)
            title = w->windowTitle();
        static_cast<QDialog *>(w)->reject();
    });
    EXPECT_FALSE(m_prompt.pageSetup(printer));
    EXPECT_EQ(title, "Page Setup");
}

namespace {
QStringList g_warnings;
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg)
        g_warnings << text;
}
} // namespace

TEST_F(WidgetUserPromptTest, PageSetupForThePdfTargetOffersPaperOrientationAndMargins)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 12, 10, 12), QPageLayout::Millimeter));
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    bool shownAsBefore = false;
    whenModalOpens([&](QWidget *w) {
        auto *dlg = qobject_cast<PageSetupDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        auto *paper = dlg->findChild<QComboBox *>("cboPaper");
        shownAsBefore = paper->currentText() == QPageSize::name(QPageSize::A4)
            && dlg->findChild<QRadioButton *>("optPortrait")->isChecked()
            && dlg->findChild<QDoubleSpinBox *>("txtMarginTop")->value() == 12;
        paper->setCurrentIndex(paper->findText(QPageSize::name(QPageSize::Letter)));
        dlg->findChild<QRadioButton *>("optLandscape")->setChecked(true);
        dlg->findChild<QDoubleSpinBox *>("txtMarginLeft")->setValue(25);
        dlg->accept();
    });
    EXPECT_TRUE(m_prompt.pageSetup(printer));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(shownAsBefore);
    const QPageLayout layout = printer.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).left(), 25, 0.5);
    EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).top(), 12, 0.5);
    // Nothing about a dialog that cannot serve the target (the offscreen platform has its own notes).
    for (const QString &w : g_warnings)
        EXPECT_FALSE(w.contains("PageSetup", Qt::CaseInsensitive) || w.contains("non-native")) << w.toStdString();

    // Cancel leaves the printer as it was.
    whenModalOpens([&](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_FALSE(m_prompt.pageSetup(printer));
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
}
