/*
 * Shows the program's local HTML help pages in one shared window. sharedHelpWindow creates that
 * window on first use and keeps it in a guarded pointer, so a new window is made after the old one
 * is closed and deleted. Both showPage and showSearch go through it, then setSource, which also
 * records the folder's contents page as the Home target. listTopics searches the folder of the
 * page currently shown with searchPages and fills the topic list, and choosing a row loads that
 * page through showTopic. The choice to prefer the desktop browser is kept as a startup setting,
 * and the browser actions are disabled when browserAvailable finds no desktop browser.
 */
#include "HelpWindow.h"

#include "ErrDisplay.h"
#include "Ombrix40MainMod.h"
#include "ToolbarIcons.h"
#include "frmMain.h"
#include <ombRuntime/StartupSettings.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// QPointer turns null once the window, which has WA_DeleteOnClose, is deleted; sharedHelpWindow
// tests it to know when to build a new one.
QPointer<HelpWindow> g_help;
}

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent)
{
    // Most widgets start without a parent; adding them to the splitter and layouts below reparents
    // them into this window.
    auto *toolBar = new QToolBar(this);
    auto *split = new QSplitter(this);
    m_searchPage = new QWidget;
    m_searchText = new QLineEdit;
    auto *listTopicsButton = new QPushButton(tr("&List Topics"));
    m_found = new QLabel;
    m_topics = new QListWidget;
    m_browser = new QTextBrowser;
    m_back = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Back")), tr("Back"));
    m_forward = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Next")), tr("Forward"));
    m_home = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Home")), tr("Contents"));
    toolBar->addSeparator();
    m_search = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Find")), tr("Search"));
    m_external = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Help")), tr("Open in Browser"));
    m_preferBrowser = toolBar->addAction(tr("Always Use the Browser"));

    setObjectName(QStringLiteral("frmHelp"));
    toolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    split->setObjectName(QStringLiteral("splHelp"));
    m_searchPage->setObjectName(QStringLiteral("fraSearch"));
    m_searchText->setObjectName(QStringLiteral("txtSearch"));
    listTopicsButton->setObjectName(QStringLiteral("cmdListTopics"));
    m_found->setObjectName(QStringLiteral("lblFound"));
    m_topics->setObjectName(QStringLiteral("lstTopics"));
    m_search->setObjectName(QStringLiteral("HelpSearch"));
    m_back->setObjectName(QStringLiteral("HelpBack"));
    m_forward->setObjectName(QStringLiteral("HelpForward"));
    m_home->setObjectName(QStringLiteral("HelpHome"));
    m_external->setObjectName(QStringLiteral("HelpBrowser"));
    m_preferBrowser->setObjectName(QStringLiteral("HelpPreferBrowser"));
    m_back->setToolTip(tr("Previous page"));
    m_forward->setToolTip(tr("Next page"));
    m_home->setToolTip(tr("Help contents"));
    m_search->setToolTip(tr("Search the help pages for words"));
    m_external->setToolTip(tr("Open this page in the desktop's browser"));
    m_preferBrowser->setToolTip(tr("Open help in the desktop's browser from now on, here when none answers"));

    auto *searchLayout = new QVBoxLayout(m_searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    searchLayout->addWidget(new QLabel(tr("Type in the word(s) to search for:")));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_searchText, 1);
    searchRow->addWidget(listTopicsButton);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(m_found);
    searchLayout->addWidget(m_topics, 1);
    split->addWidget(m_searchPage);
    split->addWidget(m_browser);
    // Stretch factor 1 on the browser, index 1 of the splitter, gives extra width to the page
    // rather than the search pane.
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(split, 1);

    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    // m_homeUrl is read each time the action fires, so Home follows the latest setSource.
    connect(m_home, &QAction::triggered, this, [this] { m_browser->setSource(m_homeUrl); });
    connect(m_external, &QAction::triggered, this, &HelpWindow::openInBrowser);
    // The checkable Search action shows and hides the search pane; showSearch checks it to open
    // the pane.
    connect(m_search, &QAction::toggled, m_searchPage, &QWidget::setVisible);
    connect(m_searchText, &QLineEdit::returnPressed, this, &HelpWindow::listTopics);
    connect(listTopicsButton, &QPushButton::clicked, this, &HelpWindow::listTopics);
    // This also fires when listTopics calls setCurrentRow(0), so the first topic found loads at
    // once.
    connect(m_topics, &QListWidget::currentRowChanged, this, &HelpWindow::showTopic);
    // This connection exists before setChecked below, so restoring a stored True emits toggled and
    // writes True back once.
    connect(m_preferBrowser, &QAction::toggled, this, [](bool on) {
        SaveStartupSetting(QStringLiteral("HelpInBrowser"), on ? QStringLiteral("True") : QStringLiteral("False"));
    });
    // Back and Forward follow the browser's history; they start disabled below until there is
    // history to move through.
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);

    setWindowTitle(tr("Ombrix Help"));
    m_browser->setOpenExternalLinks(true);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_search->setCheckable(true);
    m_searchPage->setVisible(false);
    m_preferBrowser->setCheckable(true);
    m_preferBrowser->setChecked(
        GetStartupSetting(QStringLiteral("HelpInBrowser"), QStringLiteral("False")) == QLatin1String("True"));
    resize(720, 560);
    // With no desktop browser, both browser actions are disabled and their tooltips replaced by
    // the reason.
    if (!browserAvailable()) {
        const QString why = tr("No desktop browser is available here: help shows in this window");
        m_external->setEnabled(false);
        m_external->setToolTip(why);
        m_preferBrowser->setEnabled(false);
        m_preferBrowser->setToolTip(why);
    }
}

bool HelpWindow::browserAvailable()
{
    // The offscreen and minimal platforms have no desktop session. Otherwise a browser counts as
    // available if xdg-open is on the PATH or BROWSER is set to a non-empty value.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    // The desktop hands a page to its browser through xdg-open (or $BROWSER).
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
        || !qEnvironmentVariableIsEmpty("BROWSER");
}

void HelpWindow::setSource(const QUrl &url)
{
    // "Contents" is the contents page beside the page shown.
    const QString index = QFileInfo(url.toLocalFile()).dir().filePath(QStringLiteral("index.html"));
    m_homeUrl = QFileInfo::exists(index) ? QUrl::fromLocalFile(index) : url;
    m_browser->setSource(url);
}

void HelpWindow::openInBrowser()
{
    const QUrl page = m_browser->source();
    // The report is raised both when no browser is detected and when openUrl returns false;
    // ErrDisp does not block, so this returns at once.
    if (!browserAvailable() || !QDesktopServices::openUrl(page))
        ErrDisplay::ErrDisp(QStringLiteral("Help"),
            QStringLiteral("No program is available to show the help page %1.").arg(page.toLocalFile()), QString(),
            QString());
}

void HelpWindow::listTopics()
{
    // The search covers the folder of the page now shown, so its scope follows navigation.
    const QString folder = QFileInfo(m_browser->source().toLocalFile()).absolutePath();
    const QList<Topic> topics = searchPages(folder, m_searchText->text());
    {
        // Blocking signals keeps clear() and the inserts from calling showTopic for rows that are
        // going away. The blocker ends at the closing brace, so setCurrentRow(0) below does reach
        // showTopic.
        const QSignalBlocker quiet(m_topics);
        m_topics->clear();
        for (const Topic &t : topics) {
            auto *item = new QListWidgetItem(t.title, m_topics);
            item->setData(Qt::UserRole, t.path);
        }
    }
    // The count is shown even when it is zero; then no row is selected and the browser keeps its
    // page.
    m_found->setText(tr("Topics found: %1").arg(topics.size()));
    if (!topics.isEmpty())
        m_topics->setCurrentRow(0);
}

void HelpWindow::showTopic(int row)
{
    const QListWidgetItem *item = m_topics->item(row);
    // item() returns null for row -1, which currentRowChanged reports when the list loses its
    // current row.
    if (!item)
        return;
    m_browser->setSource(QUrl::fromLocalFile(item->data(Qt::UserRole).toString()));
    // The first word found is selected on the page.
    const QStringList words = m_searchText->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty())
        m_browser->find(words.first());
}

QList<HelpWindow::Topic> HelpWindow::searchPages(const QString &folder, const QString &words)
{
    // simplified() collapses runs of blanks and tabs, so "  join\touter " gives ["join", "outer"].
    // An empty result returns before the folder is read.
    const QStringList wanted = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Topic> topics;
    if (wanted.isEmpty())
        return topics;
    const QDir dir(folder);
    // Only regular files matching *.html are read, in name order; a file that cannot be opened is
    // skipped.
    for (const QFileInfo &page : dir.entryInfoList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name)) {
        QFile file(page.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Rendering through QTextDocument drops the markup, so words that appear only inside tags
        // or attributes do not match. Each file is read as UTF-8.
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(file.readAll()));
        const QString text = doc.toPlainText();
        // Each word must occur somewhere in the text as a case-insensitive substring, so "Join"
        // matches a page containing "joining".
        const bool all = std::all_of(
            wanted.begin(), wanted.end(), [&text](const QString &w) { return text.contains(w, Qt::CaseInsensitive); });
        if (!all)
            continue;
        QString title = doc.metaInformation(QTextDocument::DocumentTitle).trimmed();
        // With no <title>, "sql.ref.html" is listed as "sql.ref".
        if (title.isEmpty())
            title = page.completeBaseName();
        topics.append({ title, page.absoluteFilePath() });
    }
    // std::sort is not stable, so topics with titles that compare equal come out in an unspecified
    // order.
    std::sort(topics.begin(), topics.end(),
        [](const Topic &a, const Topic &b) { return QString::compare(a.title, b.title, Qt::CaseInsensitive) < 0; });
    return topics;
}

namespace {
// The owner matters only when the window is created: a frmMain owner puts it in an MDI subwindow
// sized to the window's 720x560, any other owner makes it a top-level window parented to that
// owner, and null leaves it parentless. Later calls return the same window whatever owner they
// pass.
HelpWindow *sharedHelpWindow(QWidget *owner)
{
    if (!g_help) {
        g_help = new HelpWindow;
        g_help->setAttribute(Qt::WA_DeleteOnClose);
        if (auto *frame = qobject_cast<frmMain *>(owner)) {
            QMdiSubWindow *sub = frame->addChild(g_help);
            sub->resize(g_help->size());
        } else if (owner) {
            g_help->setParent(owner, Qt::Window);
        }
    }
    return g_help;
}
} // namespace

HelpWindow *HelpWindow::showPage(const QString &file)
{
    HelpWindow *help = sharedHelpWindow(Ombrix40MainMod::MainFrame);
    help->setSource(QUrl::fromLocalFile(file));
    frmMain::bringForward(help);
    return help;
}

HelpWindow *HelpWindow::showSearch(const QString &file, QWidget *owner)
{
    HelpWindow *help = sharedHelpWindow(owner);
    // The contents page stays beside the search until a topic is chosen.
    if (help->m_browser->source().isEmpty())
        help->setSource(QUrl::fromLocalFile(file));
    // setChecked emits toggled only on a change; if Search is already checked, the pane is already
    // visible.
    help->m_search->setChecked(true);
    frmMain::bringForward(help);
    // Selecting the old text lets the user type over the previous search.
    help->m_searchText->setFocus();
    help->m_searchText->selectAll();
    return help;
}
