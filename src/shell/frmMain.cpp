#include "frmMain.h"
#include "OmbVersion.h"

#include "CommonDialog.h"
#include "DialogPlacement.h"
#include "ErrDisplay.h"
#include "ISqlEditor.h"
#include "MenuKeys.h"
#include "Ombrix40MainMod.h"
#include "SharedCommands.h"
#include "SharedMenus.h"
#include "ToolbarIcons.h"
#include "mruListClass.h"
#include <ombRuntime/Commands.h>
#include <ombRuntime/Session.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/Twips.h>
#include <ombRuntime/UserPrompt.h>
#include <ombRuntime/Windows.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
double screenDpi(const QWidget *w)
{
    const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

// An activated child without a focus widget of its own gets one from the
// workspace: the first widget of its focus chain that has a focus policy, even
// when that one is disabled or hidden (a cross-tab's Z list in two dimensions),
// and then the window looks active while no key reaches it. The first widget
// of the window that can take the keys gets them instead.
void keepKeysIn(QMdiSubWindow *sub)
{
    QWidget *child = sub->widget();
    QWidget *focus = QApplication::focusWidget();
    if (!child || (focus && (focus == child || child->isAncestorOf(focus))))
        return;
    const auto takesKeys = [child](QWidget *w) {
        return (w == child || child->isAncestorOf(w)) && w->isEnabled() && w->isVisibleTo(child)
            && (w->focusPolicy() & Qt::TabFocus);
    };
    QWidget *w = child;
    do {
        if (takesKeys(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    } while (w && w != child);
    if (!focus || !sub->isAncestorOf(focus))
        sub->setFocus(Qt::OtherFocusReason);
}
} // namespace

void frmMain::IQW_Finished(const QString &statement)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(statement);
    if (ISqlEditor *editor = Windows::create<ISqlEditor>())
        editor->setScript(statement + QStringLiteral(" ;"));
}

void frmMain::openInEditor(const QString &path)
{
    ISqlEditor *editor = Windows::create<ISqlEditor>();
    if (editor && !editor->OpenFile(path))
        editor->Unload();
}

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    m_mdiArea = new QMdiArea;
    m_statusPanel1 = new QLabel;
    m_commonDialog = new CommonDialog;

    setObjectName(QStringLiteral("frmMain"));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    statusBar()->setObjectName(QStringLiteral("MainStatusBar"));
    m_statusPanel1->setObjectName(QStringLiteral("MainStatusBarPanel1"));

    setCentralWidget(m_mdiArea);
    statusBar()->addWidget(m_statusPanel1, 1);
    buildMenus();

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &frmMain::showMenusOf);

    setWindowTitle(QStringLiteral("Ombrix " OMB_VERSION_TEXT " Enterprise Edition"));
    // Child windows without a picture of their own show the program's.
    QApplication::setWindowIcon(ToolbarIcons::applicationIcon());
    setWindowIcon(ToolbarIcons::applicationIcon());
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    loadPlacement();
    RefreshMruMenu();
    // Every dialog the program opens from now on fits its content and the screen.
    (new DialogPlacement(this))->install();
}

frmMain::~frmMain()
{
    // Children going away re-activate sub-windows; this half-destroyed frame must not hear it.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    delete m_commonDialog;
    if (Ombrix40MainMod::MainFrame == this)
        Ombrix40MainMod::MainFrame = nullptr;
}

void frmMain::buildMenus()
{
    using SharedMenus::WindowKind;
    m_fileMenu = new QMenu(tr("&File"), this);
    m_fileMenu->setObjectName(QStringLiteral("mnuFile"));
    QAction *fileNew = m_fileMenu->addAction(tr("&New"));
    fileNew->setObjectName(QStringLiteral("mnuFileNew"));
    fileNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    SharedMenus::bindCommand(fileNew, CommandId::NewSqlEditor);
    m_fileOpen = m_fileMenu->addAction(tr("&Open..."));
    m_fileOpen->setObjectName(QStringLiteral("mnuFileOpen"));
    m_fileOpen->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(m_fileOpen, &QAction::triggered, this, &frmMain::FileOpen);
    const struct
    {
        const char *name;
        const char *caption;
        const char *shortcut;
    } disabled[] = {
        { "mnuFileClose", "&Close", nullptr },
        { nullptr, nullptr, nullptr },
        { "mnuFileSave", "&Save", "Ctrl+S" },
        { "mnuFileSaveAs", "Save &As...", "Ctrl+A" },
        { nullptr, nullptr, nullptr },
        { "mnuFilePageSetup", "Page Set&up...", nullptr },
        { "mnuFilePrint", "&Print...", nullptr },
        { nullptr, nullptr, nullptr },
    };
    int bar = 0;
    const char *barNames[] = { "mnuFileBar0", "mnuFileBar1", "mnuFileBar3" };
    for (const auto &d : disabled) {
        if (!d.name) {
            m_fileMenu->addSeparator()->setObjectName(QString::fromLatin1(barNames[bar++]));
            continue;
        }
        QAction *a = m_fileMenu->addAction(tr(d.caption));
        a->setObjectName(QString::fromLatin1(d.name));
        if (d.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        a->setEnabled(false);
    }
    // Recent-file items are inserted before this separator; item 0 exists from
    // the start, hidden and disabled, until the list has an entry.
    m_mruBar = m_fileMenu->addSeparator();
    m_mruBar->setObjectName(QStringLiteral("mnuFileBar4"));
    addMruItem();
    QAction *exit = m_fileMenu->addAction(tr("E&xit Program"));
    exit->setObjectName(QStringLiteral("mnuFileExit"));
    connect(exit, &QAction::triggered, this, [this] { close(); });

    auto *edit = new QMenu(tr("&Edit"), this);
    edit->setObjectName(QStringLiteral("mnuEdit"));
    const char *editItems[][2] = { { "mnuEditCut", "Cu&t" }, { "mnuEditCopy", "&Copy" }, { "mnuEditPaste", "&Paste" },
        { "mnuEditFind", "&Find" }, { "mnuEditReplace", "R&eplace" }, { "mnuEditBar0", "-" },
        { "mnuEditUndo", "&Undo" }, { "mnuEditRedo", "&Redo" }, { "mnuEditSep3", "-" },
        { "mnuEditRecordMacro", "Record &Macro" } };
    for (const auto &e : editItems) {
        QAction *a = QString::fromLatin1(e[1]) == QLatin1String("-") ? edit->addSeparator() : edit->addAction(tr(e[1]));
        a->setObjectName(QString::fromLatin1(e[0]));
    }
    edit->setEnabled(false);

    m_ownMenus = { m_fileMenu, edit, SharedMenus::buildToolsMenu(this, WindowKind::Frame),
        SharedMenus::buildEnvironmentMenu(this, WindowKind::Frame),
        SharedMenus::buildWindowMenu(this, WindowKind::Frame), SharedMenus::buildHelpMenu(this, WindowKind::Frame) };
    showMenusOf(nullptr);
}

void frmMain::showMenusOf(QMdiSubWindow *sub)
{
    QList<QMenu *> menus = m_ownMenus;
    if (sub && sub->widget())
        SharedMenus::requireHostItems(sub->widget());
    if (sub) {
        if (auto *child = dynamic_cast<ChildMenus *>(sub->widget()))
            menus = child->menus();
    }
    menuBar()->clear();
    Commands::refresh();
    for (QMenu *m : menus) {
        SharedMenus::refreshAvailability(m);
        menuBar()->addMenu(m);
    }
    m_fileOpen->setEnabled(Windows::available<ISqlEditor>());
}

QMdiSubWindow *frmMain::addChild(QWidget *child)
{
    // The window the user was in opens this one; closing it returns there.
    // (The current window: the same as the active one, and still the user's
    // while the frame is not the active top-level window, as when a message or
    // progress box of the run holds the focus.)
    QMdiSubWindow *opener = m_mdiArea->currentSubWindow();
    // The size a window gave itself before it was added (its design size);
    // the workspace's own placement may shrink it.
    const QSize asked = child->testAttribute(Qt::WA_Resized) ? child->size() : QSize();
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child);
    if (asked.isValid())
        sub->setProperty("ombAskedSize", asked);
    SharedMenus::requireHostItems(child);
    if (auto *own = dynamic_cast<ChildMenus *>(child))
        MenuKeys::install(child, own->menus());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->installEventFilter(this);
    giveCloseKey(sub);
    if (opener && opener != sub)
        sub->setProperty("ombOpener", QVariant::fromValue(QPointer<QMdiSubWindow>(opener)));
    // The workspace opens a window maximised while the active one is; a window
    // that cannot be maximised keeps its own size.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [sub](Qt::WindowStates, Qt::WindowStates now) {
        if ((now & Qt::WindowMaximized) && !(sub->windowFlags() & Qt::WindowMaximizeButtonHint))
            QMetaObject::invokeMethod(sub, &QWidget::showNormal, Qt::QueuedConnection);
    });
    return sub;
}

void frmMain::giveCloseKey(QMdiSubWindow *sub)
{
    // The workspace's "Close" takes its key from the platform's key scheme: Ctrl+F4
    // on Windows, only Ctrl+W under X11. A child window closes with Ctrl+F4
    // everywhere; the platform's key stays as well.
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    const QList<QKeySequence> platformClose = QKeySequence::keyBindings(QKeySequence::Close);
    QAction *close = nullptr;
    for (QAction *action : sub->actions())
        if (!platformClose.isEmpty() && action->shortcuts() == platformClose)
            close = action;
    if (!close) {
        close = new QAction(tr("&Close"), sub);
        close->setObjectName(QStringLiteral("ombCloseChild"));
        connect(close, &QAction::triggered, sub, &QWidget::close);
        sub->addAction(close);
    }
    QList<QKeySequence> keys { ctrlF4 };
    for (const QKeySequence &key : close->shortcuts())
        if (!keys.contains(key))
            keys << key;
    close->setShortcuts(keys);
    // Every child's keys would be shortcuts of the whole frame, so with two
    // children open Ctrl+F4 would be ambiguous and close nothing: they belong to
    // the child that holds the focus.
    for (QAction *action : sub->actions())
        if (!action->shortcut().isEmpty())
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

QMdiSubWindow *frmMain::openerOf(QMdiSubWindow *sub) const
{
    return sub->property("ombOpener").value<QPointer<QMdiSubWindow>>().data();
}

void frmMain::bringForward(QWidget *window)
{
    window->show();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        sub->show();
        sub->raise();
        sub->mdiArea()->setActiveSubWindow(sub);
    } else {
        window->raise();
    }
}

QSize frmMain::openingSize(const QMdiSubWindow *sub, const QSize &area)
{
    QSize size = sub->size().expandedTo(sub->minimumSizeHint());
    // The title bar and borders around the window's own area.
    const QMargins margins = sub->contentsMargins();
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize asked = sub->property("ombAskedSize").toSize();
    if (asked.isValid())
        size = size.expandedTo(asked + frame);
    // Whatever a window asks for, its content shows.
    size = size.expandedTo(sub->sizeHint());
    // A window that can be maximised, or that shows rows (a grid or a list, as
    // the job log viewer), opens at a good share of the workspace, not at the
    // few columns its bare hint allows.
    const bool showsRows = sub->widget() && sub->widget()->findChild<QAbstractItemView *>();
    if ((sub->windowFlags() & Qt::WindowMaximizeButtonHint) || showsRows)
        size = size.expandedTo(QSize(area.width() * 3 / 5, area.height() * 3 / 5));
    // A window of a fixed size (a dialog laid out by hand) is not stretched.
    if (const QWidget *w = sub->widget()) {
        const QSize most = w->maximumSize();
        if (most.width() < QWIDGETSIZE_MAX)
            size.setWidth(std::min(size.width(), most.width() + frame.width()));
        if (most.height() < QWIDGETSIZE_MAX)
            size.setHeight(std::min(size.height(), most.height() + frame.height()));
    }
    return size.boundedTo(area);
}

void frmMain::placeInsideWorkspace(QMdiSubWindow *sub) const
{
    if (sub->isMaximized() || sub->isMinimized())
        return;
    const QSize area = m_mdiArea->viewport()->size();
    if (area.isEmpty())
        return;
    QRect g = sub->geometry();
    g.setWidth(std::min(g.width(), area.width()));
    g.setHeight(std::min(g.height(), area.height()));
    g.moveLeft(std::clamp(g.left(), 0, area.width() - g.width()));
    g.moveTop(std::clamp(g.top(), 0, area.height() - g.height()));
    if (g != sub->geometry())
        sub->setGeometry(g);
}

void frmMain::sizeOnFirstShow(QMdiSubWindow *sub)
{
    if (sub->property("ombOpened").toBool())
        return;
    sub->setProperty("ombOpened", true);
    if (sub->isMaximized() || sub->isMinimized())
        return;
    const QSize area = m_mdiArea->viewport()->size();
    if (area.isEmpty())
        return;
    const QSize size = openingSize(sub, area);
    if (size != sub->size())
        sub->resize(size);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(watched);
    if (!sub)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show: {
        const bool first = !sub->property("ombOpened").toBool();
        sizeOnFirstShow(sub);
        placeInsideWorkspace(sub);
        // The workspace may still place the window after this event, and the
        // window that opened it may take the focus back in the same turn (a
        // batch that stops for parameters): the new window ends up in front.
        QMetaObject::invokeMethod(
            this,
            [this, first, guarded = QPointer<QMdiSubWindow>(sub)] {
                if (!guarded)
                    return;
                placeInsideWorkspace(guarded);
                if (first && guarded->isVisible() && !guarded->isMinimized()) {
                    guarded->raise();
                    m_mdiArea->setActiveSubWindow(guarded);
                }
            },
            Qt::QueuedConnection);
        break;
    }
    case QEvent::Resize:
        // A window that grows itself (a wizard's next page) stays inside the workspace.
        if (sub->isVisible())
            placeInsideWorkspace(sub);
        break;
    case QEvent::Close: {
        // The windows this one opened return to the window that opened it once
        // it has gone (a procedure's status window, opened from the parameter
        // dialog, returns to the procedure editor).
        QList<QPointer<QMdiSubWindow>> opened;
        for (QMdiSubWindow *w : m_mdiArea->subWindowList())
            if (w != sub && openerOf(w) == sub)
                opened << w;
        // (The current window, as for the opener.)
        const bool wasCurrent = m_mdiArea->currentSubWindow() == sub;
        // After the close is through: the workspace would otherwise activate
        // the window the focus chain reaches first, not the one the user came from.
        QMetaObject::invokeMethod(
            this,
            [this, wasCurrent, opened, closing = QPointer<QMdiSubWindow>(sub),
                opener = QPointer<QMdiSubWindow>(openerOf(sub))] {
                if (closing && closing->isVisible())
                    return; // the close was refused
                for (const QPointer<QMdiSubWindow> &w : opened)
                    if (w)
                        w->setProperty("ombOpener", QVariant::fromValue(opener));
                if (wasCurrent && opener && opener->isVisible() && !opener->isMinimized()) {
                    opener->raise();
                    m_mdiArea->setActiveSubWindow(opener);
                    if (m_mdiArea->activeSubWindow() == opener)
                        keepKeysIn(opener);
                }
            },
            Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::HelpSearch()
{
    SharedCommands::ShowHelpSearch();
}

void frmMain::setStatusText(const QString &text)
{
    m_statusPanel1->setText(text);
}

QString frmMain::statusText() const
{
    return m_statusPanel1->text();
}

void frmMain::Arrange(int code)
{
    QList<QMdiSubWindow *> normal;
    QList<QMdiSubWindow *> minimised;
    for (QMdiSubWindow *w : m_mdiArea->subWindowList()) {
        if (!w->isVisible())
            continue;
        (w->isMinimized() ? minimised : normal) << w;
    }
    const QRect area = m_mdiArea->viewport()->rect();
    switch (code) {
    case 0:
        cascade(normal);
        return;
    case 1: // one above the other, each the full width
    case 2: // side by side, each the full height
    {
        const int n = int(normal.size());
        if (n == 0)
            return;
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow *w = normal.at(i);
            if (w->isMaximized())
                w->showNormal();
            if (code == 1) {
                const int h = area.height() / n;
                w->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
            } else {
                const int wdt = area.width() / n;
                w->setGeometry(i * wdt, 0, i == n - 1 ? area.width() - i * wdt : wdt, area.height());
            }
        }
        return;
    }
    case 3: {
        int x = 0;
        for (QMdiSubWindow *w : minimised) {
            const QSize s = w->size();
            w->move(x, area.height() - s.height());
            x += s.width();
        }
        return;
    }
    default:
        return;
    }
}

void frmMain::cascade(const QList<QMdiSubWindow *> &windows)
{
    // Each window keeps the size it has (the workspace's own cascade shrinks
    // them all to a share of the workspace); only the positions step, one
    // title bar down and right, the active window last and in front.
    const QSize area = m_mdiArea->viewport()->size();
    QList<QMdiSubWindow *> order;
    for (QMdiSubWindow *w : m_mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (windows.contains(w))
            order << w;
    QMdiSubWindow *active = m_mdiArea->activeSubWindow();
    if (order.removeOne(active))
        order << active;
    int step = 0;
    for (QMdiSubWindow *w : std::as_const(order))
        step = std::max(step, w->contentsMargins().top());
    if (step <= 0)
        step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    int offset = 0;
    for (QMdiSubWindow *w : std::as_const(order)) {
        if (w->isMaximized())
            w->showNormal();
        const QSize size = w->size().boundedTo(area);
        // Past the workspace's edge a window stays at the edge, whole.
        const QPoint pos(std::clamp(offset, 0, std::max(0, area.width() - size.width())),
            std::clamp(offset, 0, std::max(0, area.height() - size.height())));
        w->setGeometry(QRect(pos, size));
        w->raise();
        offset += step;
    }
    if (active)
        m_mdiArea->setActiveSubWindow(active);
}

void frmMain::loadPlacement()
{
    const QString title = programTitle();
    const char *keys[] = { "MainLeft", "MainTop", "MainWidth", "MainHeight" };
    double values[4];
    bool saved = true;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const double v
            = SettingsStore::getSetting(title, QStringLiteral("Settings"), QString::fromLatin1(keys[i])).toDouble(&ok);
        // A missing value, or one that is not a number, means no usable placement was saved.
        saved = saved && ok && std::isfinite(v);
        values[i] = v;
    }
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    if (!saved) {
        // First start: most of the screen, centred, so a first editor fits inside the workspace.
        const QSize size(available.width() * 9 / 10, available.height() * 9 / 10);
        setGeometry(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size));
        return;
    }
    const double dpi = screenDpi(this);
    setGeometry(omb::twipsToPixels(values[0], dpi), omb::twipsToPixels(values[1], dpi),
        std::max(200, omb::twipsToPixels(values[2], dpi)), std::max(150, omb::twipsToPixels(values[3], dpi)));
}

void frmMain::savePlacement()
{
    if (isMinimized())
        return;
    const double dpi = screenDpi(this);
    const QRect g = geometry();
    const QString title = programTitle();
    const QString section = QStringLiteral("Settings");
    SettingsStore::saveSetting(title, section, QStringLiteral("MainLeft"), omb::pixelsToTwips(g.x(), dpi));
    SettingsStore::saveSetting(title, section, QStringLiteral("MainTop"), omb::pixelsToTwips(g.y(), dpi));
    SettingsStore::saveSetting(title, section, QStringLiteral("MainWidth"), omb::pixelsToTwips(g.width(), dpi));
    SettingsStore::saveSetting(title, section, QStringLiteral("MainHeight"), omb::pixelsToTwips(g.height(), dpi));
}

void frmMain::RefreshMruMenu()
{
    if (!Ombrix40MainMod::RecentFiles) {
        m_mruBar->setVisible(false);
        return;
    }
    const QStringList list = Ombrix40MainMod::RecentFiles->ReturnMRUList();
    const int n = int(list.size());
    m_mruBar->setVisible(n != 0);
    for (int i = 0; i < n; ++i) {
        if (m_mruItems.size() <= i)
            addMruItem();
        QAction *a = m_mruItems.at(i);
        a->setEnabled(true);
        a->setVisible(true);
        a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(list.at(i)));
    }
}

QAction *frmMain::addMruItem()
{
    const int index = int(m_mruItems.size());
    QAction *a = new QAction(this);
    a->setObjectName(QStringLiteral("mnuMRU_%1").arg(index));
    a->setVisible(false);
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, index] { openRecentItem(index); });
    m_fileMenu->insertAction(m_mruBar, a);
    m_mruItems << a;
    return a;
}

void frmMain::openRecentItem(int index)
{
    if (Ombrix40MainMod::RecentFiles) {
        const QString path = Ombrix40MainMod::RecentFiles->OpenMRUItem(index + 1);
        if (!path.isEmpty())
            openInEditor(path);
    }
    RefreshMruMenu();
}

void frmMain::FileOpen()
{
    CommonDialog &dlg = *m_commonDialog;
    dlg.DialogTitle = QStringLiteral("Open");
    dlg.CancelError = false;
    dlg.Filter = QStringLiteral("SQL Files (*.SQL)|*.SQL");
    dlg.ShowOpen();
    if (dlg.FileName.isEmpty())
        return;
    const QString path = dlg.FileName;
    if (Ombrix40MainMod::RecentFiles)
        Ombrix40MainMod::RecentFiles->AddMRUItem(path);
    openInEditor(path);
    RefreshMruMenu();
}

void frmMain::JoblogViewer()
{
    if (!Commands::available(CommandId::ShowJobLogViewer)) {
        QString text = QStringLiteral("Job log viewer not available");
        // The job log is mirrored in the local work database.
        if (Session::instance().AS400SpecificMode() && !Session::instance().LocalConnection())
            text += QStringLiteral("\n\nThe local work database is missing, and the job log is kept there.");
        UserPrompt::current().ask({ .text = text, .title = programTitle() });
        return;
    }
    Commands::run(CommandId::ShowJobLogViewer);
}

void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        RefreshMruMenu();
    QMainWindow::changeEvent(event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // The list is saved first, but stays usable in case a child cancels the close.
    if (Ombrix40MainMod::RecentFiles)
        Ombrix40MainMod::RecentFiles->SaveMRUFileList();
    m_mdiArea->closeAllSubWindows();
    // Closed children linger until deleted; only one still showing refused.
    const auto children = m_mdiArea->subWindowList();
    if (std::any_of(children.begin(), children.end(), [](QMdiSubWindow *w) { return w->isVisible(); })) {
        event->ignore();
        return;
    }
    savePlacement();
    ErrDisplay::unload();
    event->accept();
    emit closed();
}
