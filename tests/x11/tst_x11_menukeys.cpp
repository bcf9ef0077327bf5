// Every window that has menus and a text or a grid: each key its menus show,
// pressed on a real X server with the focus in each of the window's controls,
// does what its menu item does, and no control takes it for itself.
#include "CodeEditor.h"
#include "CodeWindow.h"
#include "ColumnsExplorer.h"
#include "DataWindow.h"
#include "EditorFrameTest.h"
#include "FlexGrid.h"
#include "FormulaHelper.h"
#include "MenuKeys.h"
#include "ProcedureLists.h"
#include "SharedCommands.h"
#include "SharedMenus.h"
#include "fBindParms.h"
#include "frmProcedureEditor.h"
#include "frmQueryDiagram.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace Ombrix40MainMod;

namespace {

// The items of a window's menus that show a key, read from the menus themselves.
void keyedItems(const QMenu *menu, QList<QAction *> *out)
{
    for (QAction *a : menu->actions()) {
        if (a->menu())
            keyedItems(a->menu(), out);
        else if (!a->shortcut().isEmpty())
            out->append(a);
    }
}

QList<QAction *> keyedItems(QWidget *window)
{
    QList<QAction *> out;
    if (auto *child = dynamic_cast<ChildMenus *>(window))
        for (const QMenu *m : child->menus())
            keyedItems(m, &out);
    return out;
}

// "Ctrl+A" as xdotool names it: "ctrl+a".
QString xdotoolName(const QKeySequence &key)
{
    QStringList parts = key.toString(QKeySequence::PortableText).split(QLatin1Char('+'));
    for (QString &p : parts)
        if (p.size() == 1 || p == QLatin1String("Ctrl") || p == QLatin1String("Shift") || p == QLatin1String("Alt"))
            p = p.toLower();
    return parts.join(QLatin1Char('+'));
}

// Takes the shortcut event a menu item gets when its key is pressed, so that
// the table sees which item the key reached without running every command
// (dialogs, Exit) it stands for.
class ItemProbe : public QObject
{
public:
    explicit ItemProbe(QAction *item)
        : m_item(item)
    {
        item->installEventFilter(this);
        connect(item, &QAction::triggered, this, [this] { ++ran; });
    }
    ~ItemProbe() override
    {
        if (m_item)
            m_item->removeEventFilter(this);
    }
    int triggered = 0;
    // Runs of the item's command that came some other way than its shortcut.
    int ran = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        // A disabled item's shortcut does nothing; only an enabled one runs its command.
        if (m_item->isEnabled())
            ++triggered;
        return true;
    }

private:
    QPointer<QAction> m_item;
};

// What the control holding the focus got of the keys: a key press or a claim
// before the shortcuts (a control that takes the key for itself), and each key's release.
class ControlProbe : public QObject
{
public:
    explicit ControlProbe(QWidget *control)
        : m_control(control)
    {
        control->installEventFilter(this);
    }
    ~ControlProbe() override
    {
        if (m_control)
            m_control->removeEventFilter(this);
    }
    std::map<int, int> taken; // key combination -> presses or claims that reached the control
    int released = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->modifiers() != Qt::NoModifier || (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F35))
                ++taken[k->keyCombination().toCombined()];
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt)
                ++released;
        }
        return false;
    }

private:
    QPointer<QWidget> m_control;
};

// The controls of a window the user can put the focus in.
QList<QWidget *> focusableControls(QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        if (c->isWindow() || !c->isVisibleTo(window) || !c->isEnabled() || c->focusProxy()
            || !(c->focusPolicy() & Qt::TabFocus))
            continue;
        out << c;
    }
    return out;
}

QString describe(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

QWidget *findDialogOf(const CodeEditor *)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("CodeEditorFindDialog"))
            return w;
    return nullptr;
}

struct WindowCase
{
    const char *what;
    std::function<QWidget *()> open;
};

class X11MenuKeysTest : public EditorFrameTest
{
protected:
    X11MenuKeysTest()
        : EditorFrameTest(QSize(1150, 850), QPoint(20, 20))
    {
    }
    void registerWindows() override
    {
        EditorFrameTest::registerWindows();
        frmQueryDiagram::registerWindow(&registrations);
    }
    void TearDown() override
    {
        if (frmProcedureEditor *p = frmProcedureEditor::existing())
            p->procText()->setModified(false);
        EditorFrameTest::TearDown();
    }

    // A statement of a new editor run; the window it opens comes forward.
    template <typename T> T *runFromEditor(const QString &script)
    {
        const qsizetype before = children<T>().size();
        frmDocument *doc = newEditor(script);
        if (!doc)
            return nullptr;
        doc->editor()->setCaret(0, 0);
        doc->ExecuteAllFromPos();
        XServer::becomes([&] { return children<T>().size(); }, before + 1);
        return children<T>().value(before);
    }
    frmProcedureEditor *procedureEditorAt(int tab)
    {
        frmProcedureEditor::ShowProcedureEditor();
        frmProcedureEditor *p = frmProcedureEditor::existing();
        if (p)
            p->SSTab1()->setCurrentIndex(tab);
        return p;
    }
    // Brings the window forward with the keys, as a click on it would.
    ::testing::AssertionResult bringForward(QWidget *window)
    {
        if (!window)
            return ::testing::AssertionFailure() << "the window did not open";
        frame->bringForward(window);
        if (!XServer::becomes([&] { return active(); }, subOf(window)))
            return ::testing::AssertionFailure()
                << "the window is not the active one: "
                << (active() && active()->widget() ? describe(active()->widget()).toStdString() : "none is");
        return ::testing::AssertionSuccess();
    }
    // Every window that has menus and a text or a grid, each opened as the user opens it.
    std::vector<WindowCase> windowsWithMenus()
    {
        return {
            { "SQL editor", [this] { return newEditor("select ID from ITEMS;"); } },
            { "code window", [] { return CodeWindow::OpenCode("select 1 from ITEMS", "SQL", "generated"); } },
            { "procedure editor, text", [this] { return procedureEditorAt(frmProcedureEditor::EditorTab); } },
            { "procedure editor, procedure list",
                [this] { return procedureEditorAt(frmProcedureEditor::ProcedureTab); } },
            { "procedure editor, function list",
                [this] { return procedureEditorAt(frmProcedureEditor::FunctionTab); } },
            { "procedure editor, trigger list", [this] { return procedureEditorAt(frmProcedureEditor::TriggerTab); } },
            { "formula helper", [] { return FormulaHelper::ShowFormulaHelper(); } },
            { "result window", [this] { return runFromEditor<DataWindow>("select ID, NAME from ITEMS;"); } },
            { "parameter window",
                [this] { return runFromEditor<fBindParms>("select NAME from ITEMS where ID = ?;"); } },
            { "database explorer", [] { return ColumnsExplorer::ShowDatabaseExplorer(); } },
            { "query diagram",
                [] {
                    auto *d = new frmQueryDiagram;
                    d->Show();
                    return d;
                } },
        };
    }
    ::testing::AssertionResult focusOn(QWidget *control)
    {
        control->setFocus(Qt::OtherFocusReason);
        return XServer::becomes([] { return QApplication::focusWidget(); }, control);
    }
};

TEST_F(X11MenuKeysTest, EveryMenuKeyReachesItsItemWithTheFocusInEachControl)
{
    for (const WindowCase &w : windowsWithMenus()) {
        SCOPED_TRACE(w.what);
        QPointer<QWidget> window = w.open();
        ASSERT_TRUE(bringForward(window));
        const QList<QAction *> items = keyedItems(window);
        ASSERT_FALSE(items.isEmpty());
        // The mechanism answers exactly the keys the menus show.
        const QList<QAction *> answered = MenuKeys::keyedItems(window);
        EXPECT_EQ(QSet<QAction *>(items.begin(), items.end()), QSet<QAction *>(answered.begin(), answered.end()));
        QStringList keys;
        for (QAction *a : items)
            keys << xdotoolName(a->shortcut());
        const QList<QWidget *> controls = focusableControls(window);
        ASSERT_FALSE(controls.isEmpty());
        for (QWidget *control : controls) {
            SCOPED_TRACE(describe(control).toStdString());
            if (!focusOn(control)) {
                ADD_FAILURE() << "the focus does not go to " << describe(control).toStdString();
                continue;
            }
            std::vector<std::unique_ptr<ItemProbe>> reached;
            for (QAction *a : items)
                reached.push_back(std::make_unique<ItemProbe>(a));
            ControlProbe probe(control);
            QStringList args { QStringLiteral("key"), QStringLiteral("--clearmodifiers") };
            ASSERT_TRUE(XServer::run(QStringLiteral("xdotool"), args + keys));
            EXPECT_TRUE(XServer::becomes([&] { return probe.released; }, int(keys.size())));
            for (qsizetype i = 0; i < items.size(); ++i) {
                QAction *a = items.at(i);
                SCOPED_TRACE((a->objectName() + QLatin1Char(' ') + keys.at(i)).toStdString());
                EXPECT_EQ(reached.at(size_t(i))->triggered, a->isEnabled() ? 1 : 0);
                EXPECT_EQ(probe.taken[a->shortcut()[0].toCombined()], 0) << "the control took the key for itself";
            }
            EXPECT_EQ(QApplication::focusWidget(), control);
        }
    }
    EXPECT_TRUE(XServer::shot("x11_menukeys_windows.png"));
}

// With two windows of a kind open, the keys act in the one in use only: the
// other's items get none of them, whichever of the two the user works in.
TEST_F(X11MenuKeysTest, WithTwoWindowsOfAKindOpenTheKeysActInTheOneInUseOnly)
{
    const WindowCase kinds[] = {
        { "SQL editor", [this] { return newEditor("select ID from ITEMS;"); } },
        { "code window", [] { return CodeWindow::OpenCode("select 1 from ITEMS", "SQL", "generated"); } },
        { "result window", [this] { return runFromEditor<DataWindow>("select ID, NAME from ITEMS;"); } },
        { "query diagram",
            [] {
                auto *d = new frmQueryDiagram;
                d->Show();
                return d;
            } },
    };
    for (const WindowCase &k : kinds) {
        SCOPED_TRACE(k.what);
        const QPointer<QWidget> first = k.open();
        const QPointer<QWidget> second = k.open();
        ASSERT_TRUE(first && second);
        ASSERT_NE(first, second);
        // The window opened last comes forward on its own first.
        ASSERT_TRUE(XServer::becomes([&] { return active(); }, subOf(second)));
        for (const auto &[inUse, other] : { std::pair(first, second), std::pair(second, first) }) {
            SCOPED_TRACE(inUse == first ? "the first in use" : "the second in use");
            ASSERT_TRUE(bringForward(inUse));
            QWidget *control = focusableControls(inUse).value(0);
            ASSERT_TRUE(control);
            ASSERT_TRUE(focusOn(control)) << describe(control).toStdString();
            const QList<QAction *> mine = keyedItems(inUse);
            const QList<QAction *> theirs = keyedItems(other);
            ASSERT_FALSE(mine.isEmpty());
            ASSERT_EQ(mine.size(), theirs.size());
            std::vector<std::unique_ptr<ItemProbe>> reachedMine;
            std::vector<std::unique_ptr<ItemProbe>> reachedTheirs;
            QStringList keys;
            for (qsizetype i = 0; i < mine.size(); ++i) {
                reachedMine.push_back(std::make_unique<ItemProbe>(mine.at(i)));
                reachedTheirs.push_back(std::make_unique<ItemProbe>(theirs.at(i)));
                keys << xdotoolName(mine.at(i)->shortcut());
            }
            ControlProbe probe(control);
            QStringList args { QStringLiteral("key"), QStringLiteral("--clearmodifiers") };
            ASSERT_TRUE(XServer::run(QStringLiteral("xdotool"), args + keys));
            EXPECT_TRUE(XServer::becomes([&] { return probe.released; }, int(keys.size())));
            for (qsizetype i = 0; i < mine.size(); ++i) {
                SCOPED_TRACE((mine.at(i)->objectName() + QLatin1Char(' ') + keys.at(i)).toStdString());
                EXPECT_EQ(reachedMine.at(size_t(i))->triggered, mine.at(i)->isEnabled() ? 1 : 0);
                EXPECT_EQ(reachedTheirs.at(size_t(i))->triggered, 0) << "the key reached the window not in use";
                EXPECT_EQ(reachedTheirs.at(size_t(i))->ran, 0) << "the key ran the item of the window not in use";
            }
        }
    }
    EXPECT_TRUE(XServer::shot("x11_menukeys_two_of_a_kind.png"));
}

TEST_F(X11MenuKeysTest, TheProcedureEditorsKeysDoWhatItsMenusSay)
{
    frmProcedureEditor *editor = procedureEditorAt(frmProcedureEditor::EditorTab);
    ASSERT_TRUE(bringForward(editor));
    CodeEditor *text = editor->procText();
    struct Case
    {
        const char *keys;
        int tab;
        std::function<QWidget *()> focus;
        std::function<void()> before;
        std::function<bool()> done;
        QString textAfter;
    };
    const QString routine = QStringLiteral("CREATE PROCEDURE P1 () BEGIN END");
    const auto dialogs = [this] { return prompt.fileDialogs().size(); };
    qsizetype asked = 0;
    const auto askedFor = [&](const char *title) {
        return [&, title] { return dialogs() == asked + 1 && prompt.fileDialogs().last().title == title; };
    };
    const auto listGrid = [editor] { return static_cast<QWidget *>(editor->lists()->procGrid()); };
    const auto history = [editor] { return static_cast<QWidget *>(editor->fgHist()); };
    const auto caretIn = [text] { return static_cast<QWidget *>(text); };
    const auto selectWord = [text] { text->setSelectionRange({ 0, 7, 0, 16 }, false); };
    const Case cases[] = {
        // Save As, not the editor's own select all.
        { "ctrl+a", frmProcedureEditor::EditorTab, caretIn, [this] { prompt.cancelSave(); }, askedFor("Save As"),
            routine },
        { "ctrl+s", frmProcedureEditor::EditorTab, caretIn, [this] { prompt.cancelSave(); }, askedFor("Save"),
            routine },
        { "ctrl+o", frmProcedureEditor::EditorTab, caretIn, [this] { prompt.cancelOpen(); },
            [&] { return dialogs() == asked + 1; }, routine },
        { "ctrl+o", frmProcedureEditor::ProcedureTab, listGrid, [this] { prompt.cancelOpen(); },
            [&] { return dialogs() == asked + 1; }, routine },
        { "ctrl+o", frmProcedureEditor::EditorTab, history, [this] { prompt.cancelOpen(); },
            [&] { return dialogs() == asked + 1; }, routine },
        { "ctrl+f", frmProcedureEditor::EditorTab, caretIn, {}, [text] { return findDialogOf(text) != nullptr; },
            routine },
        { "ctrl+e", frmProcedureEditor::EditorTab, caretIn, {}, [text] { return findDialogOf(text) != nullptr; },
            routine },
        { "ctrl+c", frmProcedureEditor::EditorTab, caretIn, selectWord,
            [] { return QApplication::clipboard()->text() == QLatin1String("PROCEDURE"); }, routine },
        { "ctrl+x", frmProcedureEditor::EditorTab, caretIn, selectWord,
            [] { return QApplication::clipboard()->text() == QLatin1String("PROCEDURE"); },
            QStringLiteral("CREATE  P1 () BEGIN END") },
        { "ctrl+v", frmProcedureEditor::EditorTab, caretIn,
            [text] {
                QApplication::clipboard()->setText(QStringLiteral("X"));
                text->setCaret(0, 0);
            },
            [text] { return text->text().startsWith(QLatin1Char('X')); }, QStringLiteral("X") + routine },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " on tab " + std::to_string(c.tab));
        editor->SSTab1()->setCurrentIndex(c.tab);
        editor->setRoutineText(routine, false);
        text->setCaret(0, 3);
        if (QWidget *find = findDialogOf(text))
            find->hide();
        QWidget *focus = c.focus();
        ASSERT_TRUE(focusOn(focus)) << describe(focus).toStdString();
        if (c.before)
            c.before();
        asked = dialogs();
        ASSERT_TRUE(XServer::pressKeys(QString::fromLatin1(c.keys)));
        EXPECT_TRUE(XServer::becomes(c.done, true)) << focusName();
        EXPECT_EQ(text->text(), c.textAfter);
        if (c.textAfter == routine) {
            EXPECT_NE(text->selectedText(), routine) << "the editor selected all";
        }
    }
    // A dialog the window opened keeps its own keys: in the find box Ctrl+A
    // selects the box's text and asks for no file.
    editor->SSTab1()->setCurrentIndex(frmProcedureEditor::EditorTab);
    ASSERT_TRUE(focusOn(text));
    ASSERT_TRUE(XServer::pressKeys("ctrl+f"));
    ASSERT_TRUE(XServer::becomes([text] { return findDialogOf(text) != nullptr; }, true));
    QWidget *find = findDialogOf(text);
    auto *box = find->findChild<QLineEdit *>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(XServer::activate(find));
    ASSERT_TRUE(focusOn(box));
    box->setText(QStringLiteral("BEGIN"));
    box->deselect();
    asked = dialogs();
    ASSERT_TRUE(XServer::pressKeys("ctrl+a"));
    EXPECT_TRUE(XServer::becomes([box] { return box->selectedText(); }, QString("BEGIN")));
    EXPECT_EQ(dialogs(), asked);
    EXPECT_TRUE(XServer::shot("x11_menukeys_procedure_editor.png"));
    find->hide();
}

// Without a host the procedure list's Execute key (Procedure > Test) is off
// and its tooltip says why, as the user sees it.
TEST_F(X11MenuKeysTest, WithoutAHostTheProcedureTestKeyShowsWhyItIsOff)
{
    frmProcedureEditor *editor = procedureEditorAt(frmProcedureEditor::ProcedureTab);
    ASSERT_TRUE(bringForward(editor));
    QAction *key = editor->toolbarButton("Execute");
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->isEnabled());
    EXPECT_FALSE(editor->menuAction("mnuProcedureTest")->isEnabled());
    QWidget *button = editor->toolBar()->widgetForAction(key);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(XServer::pointAt(button));
    EXPECT_TRUE(XServer::becomes(
        [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); }, SharedMenus::needsHostText()));
    EXPECT_TRUE(XServer::shot("x11_menukeys_procedure_test_tooltip.png"));
}

// ------------------------------------------------------------ items with no command

// What an object reports of its own connections (QObject::dumpObjectInfo), line by line.
QStringList connectionReport(const QObject *object)
{
    static QStringList *lines = nullptr;
    QStringList out;
    lines = &out;
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
              if (lines)
                  *lines << m;
          });
    object->dumpObjectInfo();
    qInstallMessageHandler(previous);
    lines = nullptr;
    return out;
}

// Whether choosing the item runs anything: a receiver of its triggered signal,
// or for a check item of its toggled signal. Qt's own bookkeeping (the menu
// that holds the item hears of every choice through a private slot) is none.
bool runsSomething(const QAction *item)
{
    static const QRegularExpression qtOwn(QStringLiteral("^--> \\S+ _q_\\w+\\(\\)$"));
    bool watched = false;
    for (const QString &line : connectionReport(item)) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("signal: ")))
            watched = t.startsWith(QLatin1String("signal: triggered"))
                || (item->isCheckable() && t.startsWith(QLatin1String("signal: toggled")));
        else if (t.startsWith(QLatin1String("SIGNALS IN")))
            watched = false;
        else if (watched && !t.startsWith(QLatin1String("<Disconnected")) && !qtOwn.match(t).hasMatch())
            return true;
    }
    return false;
}

void choosableItems(const QMenu *menu, QList<QAction *> *out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        if (a->menu())
            choosableItems(a->menu(), out);
        else
            out->append(a);
    }
}

// An item the user can choose does something: in every window with menus each
// enabled item has a command, or is a check item whose mark is the setting its
// window reads when it runs; one without any is shown off, and so is its key.
TEST_F(X11MenuKeysTest, EveryEnabledMenuItemRunsACommand)
{
    // The report tells a command from the menu's own hearing of the choice.
    QMenu menu;
    QAction *probe = menu.addAction(QStringLiteral("probe"));
    EXPECT_FALSE(runsSomething(probe));
    QObject::connect(probe, &QAction::triggered, probe, [] {});
    EXPECT_TRUE(runsSomething(probe));

    for (const WindowCase &w : windowsWithMenus()) {
        SCOPED_TRACE(w.what);
        const QPointer<QWidget> window = w.open();
        ASSERT_TRUE(bringForward(window));
        auto *own = dynamic_cast<ChildMenus *>(window.data());
        ASSERT_TRUE(own);
        QList<QAction *> items;
        for (const QMenu *m : own->menus())
            choosableItems(m, &items);
        ASSERT_FALSE(items.isEmpty());
        QStringList idle;
        for (const QAction *a : items)
            if (a->isEnabled() && !a->isCheckable() && !runsSomething(a))
                idle << a->objectName() + QLatin1Char(' ') + a->text();
        EXPECT_TRUE(idle.isEmpty()) << "enabled, doing nothing: " << idle.join(QStringLiteral(", ")).toStdString();
    }
}

// ------------------------------------------------------------ help pages

// Every key a window's help page names is one the window has: a key its
// menus show, the close key the frame gives every window, or a key its text
// itself answers (undo, copy) that no menu item takes.
TEST_F(X11MenuKeysTest, EveryKeyAHelpPageNamesIsOneItsWindowHas)
{
    const QString index = QDir(QCoreApplication::applicationDirPath()).filePath("help/index.html");
    ASSERT_TRUE(QFileInfo::exists(index));
    SharedCommands::setHelpFile(index);
    struct Page
    {
        const char *what;
        std::function<QWidget *()> open;
        // Keys the window answers outside its menus: the SQL editor's quick pick, the
        // parameter window's OK (its default button) and next value, the explorer's
        // filter box.
        QStringList ownKeys;
    };
    const Page pages[] = {
        { "SQL editor", [this] { return newEditor(QString()); }, { "F4" } },
        { "code window", [] { return CodeWindow::OpenCode("x", "SQL", "page"); }, {} },
        { "procedure editor", [this] { return procedureEditorAt(frmProcedureEditor::EditorTab); }, {} },
        { "formula helper", [] { return FormulaHelper::ShowFormulaHelper(); }, {} },
        { "result window", [this] { return runFromEditor<DataWindow>("select ID from ITEMS;"); }, {} },
        { "parameter window", [this] { return runFromEditor<fBindParms>("select NAME from ITEMS where ID = ?;"); },
            { "Enter", "Tab" } },
        { "database explorer", [] { return ColumnsExplorer::ShowDatabaseExplorer(); }, { "Enter" } },
        { "query diagram",
            [] {
                auto *d = new frmQueryDiagram;
                d->Show();
                return d;
            },
            {} },
    };
    static const QRegularExpression kbd(QStringLiteral("<kbd>([^<]+)</kbd>"));
    for (const Page &p : pages) {
        SCOPED_TRACE(p.what);
        QWidget *window = p.open();
        ASSERT_NE(window, nullptr);
        const QString page = SharedCommands::helpPageFor(window);
        ASSERT_NE(page, index);
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString html = QString::fromUtf8(f.readAll());

        QSet<int> menuKeys;
        for (QAction *a : keyedItems(window))
            menuKeys << a->shortcut()[0].toCombined();
        QSet<int> has = menuKeys;
        for (QAction *a : subOf(window)->actions())
            for (const QKeySequence &k : a->shortcuts())
                has << k[0].toCombined();
        for (const QString &k : p.ownKeys)
            has << QKeySequence(k)[0].toCombined();
        // The text's own keys: those its editor control binds that no menu item took.
        for (CodeEditor *text : window->findChildren<CodeEditor *>())
            for (const QsciCommand *cmd : text->standardCommands()->commands())
                for (const int key : { cmd->key(), cmd->alternateKey() })
                    if (key && !menuKeys.contains(key))
                        has << key;
        int named = 0;
        for (auto it = kbd.globalMatch(html); it.hasNext();) {
            const QString key = it.next().captured(1);
            if (key == QLatin1String("Ctrl") || key == QLatin1String("Shift"))
                continue; // a modifier held while dragging
            ++named;
            const QKeySequence seq(key, QKeySequence::PortableText);
            ASSERT_EQ(seq.count(), 1) << key.toStdString();
            EXPECT_TRUE(has.contains(seq[0].toCombined()))
                << page.toStdString() << " names " << key.toStdString() << ", which the window does not have";
        }
        EXPECT_GT(named, 0);
    }
    SharedCommands::setHelpFile(QString());
}

} // namespace
