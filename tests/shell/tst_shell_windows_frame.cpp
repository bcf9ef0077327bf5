/*
 * Drives a real frmMain with the shell's commands registered. It checks how menu items follow
 * registered command handlers and their conditions. It also checks how recent files, File Open and
 * generated statements reach SQL editors, and how child windows are arranged, placed, given help
 * and closed. FrameTest clears the start-up store, registers the commands and creates RecentFiles
 * before building the frame and publishing it as MainFrame; TearDown undoes these.
 * ScriptedUserPrompt answers file dialogs and questions with scripted results and records what was
 * asked, so tests can check titles, filters and message text without user input.
 */
#include "tst_shell_windows_helpers.h"

namespace {

// An SQL editor that records what the frame asks of it.
class RecordingEditor : public ISqlEditor
{
public:
    // The log is shared with the fixture and not owned; readable fixes what OpenFile returns for
    // this editor's whole life.
    RecordingEditor(QStringList *log, bool readable)
        : m_log(log)
        , m_readable(readable)
    {
    }
    // Logs every open, then reports the success or failure fixed at construction; the recent-files
    // test shows that a false return makes the frame unload the editor.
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

// Each test gets a fresh frame over a cleared start-up store, so placement and settings from
// earlier tests do not carry over.
class FrameTest : public ::testing::Test
{
protected:
    // The store is cleared, and the commands and RecentFiles exist, before frmMain is built, so
    // the frame is created over a clean store with its commands and recent-file list already in
    // place.
    void SetUp() override
    {
        clearStartup();
        // The shell's own commands, as start-up registers them.
        SharedCommands::registerCommands(&registrations);
        RecentFiles = std::make_unique<mruListClass>();
        frame = new frmMain;
        // The frame is also published through the global MainFrame, which TearDown resets.
        MainFrame = frame;
    }
    // The frame goes first, then the global pointer and the recent-file list it used.
    void TearDown() override
    {
        delete frame;
        MainFrame = nullptr;
        RecentFiles.reset();
    }
    // Returns null when the frame has no action of that name.
    QAction *action(const char *name) { return frame->findChild<QAction *>(name); }
    // Registers an editor factory whose editors record into editorLog and can
    // read a file when readable is set.
    void registerEditors()
    {
        // Each created editor is kept in editors and records into editorLog. readable is read when
        // an editor is created, so changing it affects only editors created afterwards.
        Windows::registerFactory<ISqlEditor>(
            [this]() -> ISqlEditor * {
                editors.push_back(std::make_unique<RecordingEditor>(&editorLog, readable));
                return editors.back().get();
            },
            &registrations);
    }
    // Everything the test registers goes with this, before the next test.
    QObject registrations;
    // Owned by the test and deleted in TearDown.
    frmMain *frame = nullptr;
    ScriptedUserPrompt prompt;
    // Owns every editor the factory made; the frame receives raw pointers to them.
    std::vector<std::unique_ptr<RecordingEditor>> editors;
    QStringList editorLog;
    // Copied into each new editor; see registerEditors.
    bool readable = true;
};
} // namespace

// Checks captions, that items without a registered command are disabled, and that an item's
// enablement follows its command's registration in both directions.
TEST_F(FrameTest, MenusCarryTheirCaptionsAndUnbuiltWindowsAreDisabled)
{
    EXPECT_EQ(frame->windowTitle(), "Ombrix 4.0 Enterprise Edition");
    ASSERT_NE(action("mnuHelpAbout"), nullptr);
    EXPECT_EQ(action("mnuHelpAbout")->text(), "&About ");
    EXPECT_EQ(action("mnuEnvironmentRecycle")->text(), "Recycle DB Connection");
    EXPECT_FALSE(action("mnuToolsWizardSelect")->isEnabled());
    // Hidden in the frame's own Tools menu.
    EXPECT_FALSE(action("mnuToolsImportWizard")->isVisible());
    // Where the item shows (the formula editor, parameter dialog, explorer) it
    // is disabled and says why: no import wizard is built.
    {
        QWidget owner;
        // A Tools menu built for an explorer window, owned by a local widget so it goes at the end
        // of this block.
        QMenu *tools = SharedMenus::buildToolsMenu(&owner, SharedMenus::WindowKind::Explorer);
        QAction *import = SharedMenus::findItem({ tools }, "mnuToolsImportWizard");
        ASSERT_NE(import, nullptr);
        EXPECT_TRUE(import->isVisible());
        EXPECT_FALSE(import->isEnabled());
        EXPECT_FALSE(import->toolTip().isEmpty());
        // Tooltips must be enabled on the menu, or the reason on the disabled item would never
        // show.
        EXPECT_TRUE(tools->toolTipsVisible());
    }
    EXPECT_FALSE(action("mnuFileSave")->isEnabled());
    EXPECT_TRUE(action("mnuHelpContents")->isEnabled());
    // The menu bar holds six top-level menus.
    EXPECT_EQ(frame->menuBar()->actions().size(), 6);

    // The item follows its command as soon as a module registers it, and again when it goes.
    int opened = 0;
    // The item enables as soon as the handler exists, without the menu being reopened.
    Commands::registerHandler(
        CommandId::StartQueryWizard, [&] { ++opened; }, &registrations);
    EXPECT_TRUE(action("mnuToolsWizardSelect")->isEnabled());
    action("mnuToolsWizardSelect")->trigger();
    EXPECT_EQ(opened, 1);
    Commands::unregisterHandler(CommandId::StartQueryWizard);
    EXPECT_FALSE(action("mnuToolsWizardSelect")->isEnabled());
    // Triggering the disabled item runs nothing, so the count stays at 1.
    action("mnuToolsWizardSelect")->trigger();
    EXPECT_EQ(opened, 1);
}

// For each command, Tools items in an explorer window and in an SQL editor window enable with the
// handler. The exception is the item that opens the window's own kind, which stays off in that
// window.
TEST_F(FrameTest, EveryWindowsItemsFollowTheirCommandAndAWindowKeepsItsOwnItemOff)
{
    QWidget explorer;
    QWidget editor;
    QMenu *explorerTools = SharedMenus::buildToolsMenu(&explorer, SharedMenus::WindowKind::Explorer);
    QMenu *editorTools = SharedMenus::buildToolsMenu(&editor, SharedMenus::WindowKind::SqlEditor);
    // Looks for the item within the given menu only.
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
        // Worked example: with ShowDatabaseExplorer registered, mnuToolsColumnsExplorer is on in
        // the editor's menu but off in the explorer's own.
        EXPECT_EQ(item(explorerTools, c.item)->isEnabled(), !c.offInExplorer);
        EXPECT_EQ(item(editorTools, c.item)->isEnabled(), !c.offInEditor);
        // Triggered only where enabled, so one run shows that the item reaches the handler.
        if (!c.offInEditor) {
            item(editorTools, c.item)->trigger();
            EXPECT_EQ(runs, 1);
        }
        // Opening the menu reads availability again; an item that is off here stays off.
        emit explorerTools->aboutToShow();
        EXPECT_EQ(item(explorerTools, c.item)->isEnabled(), !c.offInExplorer);
        // After unregistering, both menus turn the item off again.
        Commands::unregisterHandler(c.command);
        EXPECT_FALSE(item(explorerTools, c.item)->isEnabled());
        EXPECT_FALSE(item(editorTools, c.item)->isEnabled());
    }
}

// A handler's condition is read when the Tools menu is about to show, so the item tracks the
// condition from one opening to the next.
TEST_F(FrameTest, AConditionIsReadAgainWhenAMenuOpens)
{
    bool open = false;
    // The fourth argument is the condition; open starts false, so the item starts disabled.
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

// The explorer command runs its opener under a busy cursor of depth one and ends it afterwards,
// even when the opener throws.
TEST_F(FrameTest, TheDatabaseExplorerOpensUnderTheBusyCursor)
{
    int busyWhileOpening = -1;
    // Records the busy depth seen from inside the opener; -1 means the opener never ran.
    SharedCommands::registerDatabaseExplorer([&] { busyWhileOpening = BusyDepth(); }, &registrations);
    ASSERT_TRUE(action("mnuToolsColumnsExplorer")->isEnabled());
    action("mnuToolsColumnsExplorer")->trigger();
    EXPECT_EQ(busyWhileOpening, 1);
    EXPECT_EQ(BusyDepth(), 0);
    // A failing open still ends the busy cursor.
    SharedCommands::registerDatabaseExplorer([] { throw std::runtime_error("no catalog"); }, &registrations);
    // The exception reaches the caller of Commands::run, and the depth is still back to zero.
    EXPECT_THROW(Commands::run(CommandId::ShowDatabaseExplorer), std::runtime_error);
    EXPECT_EQ(BusyDepth(), 0);
    // A null opener removes the command, which disables its item.
    SharedCommands::registerDatabaseExplorer(nullptr);
    EXPECT_FALSE(action("mnuToolsColumnsExplorer")->isEnabled());
}

// Recent files appear newest first, numbered from &1, behind a separator that shows once the list
// has entries. Opening an item moves it to the top. File Open depends on an editor factory being
// registered.
TEST_F(FrameTest, RecentFilesAppearAsNumberedItems)
{
    EXPECT_FALSE(action("mnuFileBar4")->isVisible());
    ASSERT_NE(action("mnuMRU_0"), nullptr); // item 0 exists from the start, hidden and disabled
    EXPECT_FALSE(action("mnuMRU_0")->isVisible());
    EXPECT_FALSE(action("mnuMRU_0")->isEnabled());
    EXPECT_EQ(action("mnuMRU_0")->text(), "");
    QTemporaryDir dir;
    QStringList files;
    // The files are created empty under a temporary folder.
    for (int i = 0; i < 3; ++i) {
        files << dir.path() + QString("/s%1.sql").arg(i);
        QFile f(files.last());
        f.open(QIODevice::WriteOnly);
    }
    for (const QString &f : files)
        RecentFiles->AddMRUItem(f);
    // The menu is rebuilt on request; after s0, s1 and s2 are added in that order, the top item is
    // s2.
    frame->RefreshMruMenu();
    EXPECT_TRUE(action("mnuFileBar4")->isVisible());
    EXPECT_EQ(action("mnuMRU_0")->text(), "&1 " + files[2]);

    // File Open is on while an editor module can open a file.
    frame->mdiArea()->subWindowActivated(nullptr);
    EXPECT_FALSE(action("mnuFileOpen")->isEnabled());

    registerEditors();
    frame->mdiArea()->subWindowActivated(nullptr);
    EXPECT_TRUE(action("mnuFileOpen")->isEnabled());
    // Index 2 is the third item, s0, the oldest; opening it moves it to the top as &1.
    frame->openRecentItem(2); // the third item
    EXPECT_EQ(editorLog, QStringList { "open " + files[0] });
    EXPECT_EQ(action("mnuMRU_0")->text(), "&1 " + files[0]);

    // File Open through the lent dialog: cancelled opens nothing; a choice opens and joins the list.
    prompt.cancelOpen();
    // With the dialog cancelled nothing is opened and the log keeps its one entry, but the dialog
    // was still asked for once, with the SQL filter.
    frame->FileOpen();
    ASSERT_EQ(prompt.kinds(), QList<ScriptedUserPrompt::Kind> { ScriptedUserPrompt::Kind::OpenFile });
    EXPECT_EQ(prompt.fileDialogs().at(0).title, "Open");
    EXPECT_EQ(prompt.fileDialogs().at(0).filter, "SQL Files (*.SQL)|*.SQL");
    EXPECT_EQ(editorLog.size(), 1);
    const QString chosen = dir.path() + "/chosen.sql";
    QFile(chosen).open(QIODevice::WriteOnly);
    // Scripts the next Open dialog to return chosen, which is then opened and becomes the newest
    // recent file.
    prompt.chooseOpen(chosen);
    frame->FileOpen();
    EXPECT_EQ(editorLog.last(), "open " + chosen);
    EXPECT_EQ(RecentFiles->ReturnMRUList().first(), chosen);

    // An editor that cannot read its file goes again.
    readable = false;
    editorLog.clear();
    // Item 0, the newest, is chosen; its editor fails to open and is unloaded.
    frame->openRecentItem(0);
    EXPECT_EQ(editorLog, (QStringList { "open " + chosen, "unload" }));
}

// Checks the arrange codes: 1 stacks children at full width, 2 places them side by side at full
// height, 0 cascades, and 3 lines minimised children along the bottom. It also checks that
// placement saved by one frame is restored by the next.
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
    // Worked example: with three children and a viewport 450 high, the second starts at y 150.
    EXPECT_EQ(subs[1]->y(), area.height() / 3);
    frame->Arrange(2);
    for (auto *s : subs)
        EXPECT_EQ(s->height(), area.height());
    // For a 750-wide viewport each child gets 250, so the third starts at x 500; the division
    // happens before the multiply.
    EXPECT_EQ(subs[2]->x(), 2 * (area.width() / 3));
    frame->Arrange(0);
    EXPECT_LT(subs[0]->x(), subs[2]->x());
    subs[0]->showMinimized();
    subs[1]->showMinimized();
    frame->Arrange(3);
    // Minimised children line up from the bottom-left: the first ends at the bottom edge and the
    // second sits directly to its right.
    EXPECT_EQ(subs[0]->y() + subs[0]->height(), area.height());
    EXPECT_EQ(subs[1]->x(), subs[0]->x() + subs[0]->width());

    frame->setGeometry(100, 120, 640, 480);
    // Stored in the start-up store; the second frame, built afterwards, takes this geometry.
    frame->savePlacement();
    frmMain second;
    EXPECT_EQ(second.geometry(), QRect(100, 120, 640, 480));
}

TEST_F(FrameTest, DefaultPlacementAndUnavailableJobLog)
{
    // With no placement saved the frame takes nine tenths of the screen, centred.
    const QRect screen = frame->screen()->availableGeometry();
    // Worked example: an available area of 1920 by 1040 gives a frame of 1728 by 936, centred to
    // within a pixel.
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
    // The next question is answered OK.
    prompt.answer(UserPrompt::Ok);
    // Called directly while the condition is false: the frame shows the not-available message
    // under the program title and runs no handler.
    frame->JoblogViewer();
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "Job log viewer not available");
    EXPECT_EQ(prompt.questions().at(0).title, programTitle());
    EXPECT_EQ(opened, 0);
    // The viewer needs a host connection at all.
    session->setAS400SpecificMode(true);
    available = true;
    // Conditions are re-read here, which enables the item without a menu being opened.
    Commands::refresh();
    ASSERT_TRUE(action("mnuEnvironmentJobLogViewer")->isEnabled());
    action("mnuEnvironmentJobLogViewer")->trigger();
    // Both the item and a direct call now run the handler, so opened reaches 2.
    frame->JoblogViewer();
    EXPECT_EQ(opened, 2);
}

// Children are kept inside the workspace viewport even when larger than it or placed off it. A
// window that cannot be maximised keeps its fixed size while a maximised child is active.
TEST_F(FrameTest, ChildrenOpenInsideTheWorkspaceAndFixedWindowsKeepTheirSize)
{
    frame->show();
    // Lets the shown frame lay out, so the viewport size read next is the real one.
    QCoreApplication::processEvents();
    const QSize area = frame->mdiArea()->viewport()->size();
    // A child wider and taller than the workspace, placed left of it.
    auto *wide = new QWidget;
    wide->resize(area.width() + 300, area.height() + 200);
    QMdiSubWindow *wideSub = frame->addChild(wide);
    // Moved partly off the left edge; the frame must bring it back inside the viewport.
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
    // Without a maximise button hint, this window cannot be maximised.
    fixedSub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    fixedSub->show();
    frame->mdiArea()->setActiveSubWindow(fixedSub);
    // Pending events are processed so activation and any resize have happened before the checks.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fixedSub->isMaximized());
    EXPECT_EQ(fixed->size(), QSize(240, 160));
}

// Help Contents opens the help file in a single HelpWindow inside the frame's workspace, with
// working links and Back. The browser preference is written to the start-up store.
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
    // Cleared first so the exists check shows the request raised no error.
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
    // Back returns to the first page.
    help->findChild<QAction *>("HelpBack")->trigger();
    EXPECT_TRUE(help->browser()->toPlainText().contains("Logging on"));
    // A second request brings the same window forward.
    action("mnuHelpContents")->trigger();
    // A second request reuses the window rather than adding another.
    EXPECT_EQ(frame->findChildren<HelpWindow *>().size(), 1);
    // The browser stays an option.
    ASSERT_NE(help->findChild<QAction *>("HelpBrowser"), nullptr);
    QAction *prefer = help->findChild<QAction *>("HelpPreferBrowser");
    ASSERT_NE(prefer, nullptr);
    // Toggling the preference writes True or False straight away.
    prefer->setChecked(true);
    EXPECT_EQ(GetStartupSetting("HelpInBrowser", ""), "True");
    prefer->setChecked(false);
    EXPECT_EQ(GetStartupSetting("HelpInBrowser", ""), "False");
    // Help is reset so later tests start with no help file.
    SharedCommands::setHelpFile(QString());
}

// searchPages lists HTML pages whose visible text holds every query word, case-insensitively. Each
// page is titled by its title element, or by its file name when it has none, and each path is
// absolute.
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
    // Not an HTML page, so it is not listed, though it holds both words.
    write("notes.txt", "join order");
    // The name and body are UTF-8; the page has no title, so its name without extension is used.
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

// The frame's search slot shows the same error as Help Contents when no help file is set.
// Otherwise it opens the single HelpWindow on its search page with focus in the search field.
TEST_F(FrameTest, TheFramesHelpSearchOpensTheSearchPageInItsWorkspace)
{
    // Without help the search says so, as the contents do.
    SharedCommands::setHelpFile(QString());
    ErrDisplay::unload();
    frame->show();
    // Invoked by name, so HelpSearch must be known to the meta-object system.
    ASSERT_TRUE(QMetaObject::invokeMethod(frame, "HelpSearch"));
    ASSERT_TRUE(ErrDisplay::exists());
    // No help file: a Program Exception report, and no help window is created.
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
        // The second page in the help folder, and the only one holding both search words.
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

    // Words are matched without regard to case, so f5 STATEMENT finds the page that says F5 and
    // statement.
    QTest::keyClicks(field, "f5 STATEMENT");
    QTest::keyClick(field, Qt::Key_Return);
    auto *topics = help->findChild<QListWidget *>("lstTopics");
    ASSERT_EQ(topics->count(), 1);
    EXPECT_EQ(topics->item(0)->text(), "SQL Editor");
    EXPECT_EQ(help->findChild<QLabel *>("lblFound")->text(), "Topics found: 1");
    // The first topic shows, its first word found.
    EXPECT_TRUE(help->browser()->toPlainText().contains("Press F5"));
    // The first query word is selected in the page, in the page's own capitals.
    EXPECT_EQ(help->browser()->textCursor().selectedText(), "F5");

    // A second search brings the same window forward; the button lists too.
    ASSERT_TRUE(QMetaObject::invokeMethod(frame, "HelpSearch"));
    EXPECT_EQ(frame->findChildren<HelpWindow *>().size(), 1);
    field->setText("nowhere");
    // The list button runs the search too; a word found nowhere empties the list and shows zero.
    QTest::mouseClick(help->findChild<QPushButton *>("cmdListTopics"), Qt::LeftButton);
    EXPECT_EQ(topics->count(), 0);
    EXPECT_EQ(help->findChild<QLabel *>("lblFound")->text(), "Topics found: 0");
    // Reset so later tests have no help file.
    SharedCommands::setHelpFile(QString());
}

// Each finished query opens its own new editor holding the statement with " ;" appended. The
// clipboard gets the statement as given, with the later one replacing the earlier.
TEST_F(FrameTest, GeneratedStatementsGoToTheClipboardAndANewEditor)
{
    registerEditors();
    frame->IQW_Finished("SELECT A\r\nFROM T");
    frame->IQW_Finished("SELECT B\r\nFROM T");
    EXPECT_EQ(editors.size(), 2u);
    // Worked example: SELECT A, CRLF, FROM T becomes the same text followed by " ;" in the first
    // editor.
    EXPECT_EQ(editorLog, (QStringList { "text SELECT A\r\nFROM T ;", "text SELECT B\r\nFROM T ;" }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "SELECT B\r\nFROM T");
}

// Program shutdown closes the frame first, and a child that refuses its close event keeps the
// frame open and closed unsent. Once the child accepts, a single shutdown takes place.
TEST_F(FrameTest, ExitFromAnyWindowClosesTheFrameFirst)
{
    registerConnectionCommands(&registrations);
    int shutdowns = 0;
    QObject::connect(frame, &frmMain::closed, [&] { ++shutdowns; });
    // A child that refuses to close (an editor whose save was abandoned) keeps the program running.
    struct Stubborn : QWidget
    {
        bool refuse = true;
        // Ignoring the close event is how the child refuses.
        void closeEvent(QCloseEvent *e) override { refuse ? e->ignore() : e->accept(); }
    };
    auto *child = new Stubborn;
    frame->addChild(child)->show();
    frame->show();
    Commands::run(CommandId::ShutdownProgram);
    // The refusal stops shutdown: closed is not emitted and the frame stays visible.
    EXPECT_EQ(shutdowns, 0);
    EXPECT_TRUE(frame->isVisible());
    child->refuse = false;
    Commands::run(CommandId::ShutdownProgram);
    EXPECT_EQ(shutdowns, 1);
}

// The About menu item and the ShowAbout command both lead to one frmAbout subwindow. Its System
// Info button reports through the prompt that no information is available.
TEST_F(FrameTest, AboutBoxIsOneSharedChild)
{
    frame->show();
    action("mnuHelpAbout")->trigger();
    Commands::run(CommandId::ShowAbout);
    int abouts = 0;
    // Counts About windows among all subwindows; two requests must still leave exactly one.
    for (QMdiSubWindow *s : frame->mdiArea()->subWindowList())
        if (qobject_cast<frmAbout *>(s->widget()))
            ++abouts;
    EXPECT_EQ(abouts, 1);
    auto *about = frame->findChild<frmAbout *>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Ombrix Enterprise");
    EXPECT_EQ(about->findChild<QLabel *>("lblVersion")->text(), "Version 4.2.26");
    // Scripted so the message box is answered without waiting.
    prompt.answer(UserPrompt::Ok);
    QTest::mouseClick(about->findChild<QPushButton *>("cmdSysInfo"), Qt::LeftButton);
    ASSERT_EQ(prompt.questions().size(), 1);
    EXPECT_EQ(prompt.questions().at(0).text, "System Information Is Unavailable At This Time");
    EXPECT_EQ(prompt.questions().at(0).title, programTitle());
}
