#include "HelpWindow.h"

#include "ErrDisplay.h"
#include "Ombrix40MainMod.h"
#include "ToolbarIcons.h"
#include "frmMain.h"
#include <ombRuntime/StartupSettings.h>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QPointer<HelpWindow> g_help;
}

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent)
{
    auto *toolBar = new QToolBar(this);
    m_browser = new QTextBrowser(this);
    m_back = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Back")), tr("Back"));
    m_forward = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Next")), tr("Forward"));
    m_home = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Home")), tr("Contents"));
    toolBar->addSeparator();
    m_external = toolBar->addAction(ToolbarIcons::icon(QStringLiteral("Help")), tr("Open in Browser"));
    m_preferBrowser = toolBar->addAction(tr("Always Use the Browser"));

    setObjectName(QStringLiteral("frmHelp"));
    toolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_back->setObjectName(QStringLiteral("HelpBack"));
    m_forward->setObjectName(QStringLiteral("HelpForward"));
    m_home->setObjectName(QStringLiteral("HelpHome"));
    m_external->setObjectName(QStringLiteral("HelpBrowser"));
    m_preferBrowser->setObjectName(QStringLiteral("HelpPreferBrowser"));
    m_back->setToolTip(tr("Previous page"));
    m_forward->setToolTip(tr("Next page"));
    m_home->setToolTip(tr("Help contents"));
    m_external->setToolTip(tr("Open this page in the desktop's browser"));
    m_preferBrowser->setToolTip(tr("Open help in the desktop's browser from now on, here when none answers"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_browser, 1);

    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_home, &QAction::triggered, this, [this] { m_browser->setSource(m_homeUrl); });
    connect(m_external, &QAction::triggered, this, &HelpWindow::openInBrowser);
    connect(m_preferBrowser, &QAction::toggled, this, [](bool on) {
        SaveStartupSetting(QStringLiteral("HelpInBrowser"), on ? QStringLiteral("True") : QStringLiteral("False"));
    });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);

    setWindowTitle(tr("Ombrix Help"));
    m_browser->setOpenExternalLinks(true);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_preferBrowser->setCheckable(true);
    m_preferBrowser->setChecked(
        GetStartupSetting(QStringLiteral("HelpInBrowser"), QStringLiteral("False")) == QLatin1String("True"));
    resize(720, 560);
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
    if (!browserAvailable() || !QDesktopServices::openUrl(page))
        ErrDisplay::ErrDisp(QStringLiteral("Help"),
            QStringLiteral("No program is available to show the help page %1.").arg(page.toLocalFile()), QString(),
            QString());
}

HelpWindow *HelpWindow::showPage(const QString &file)
{
    if (!g_help) {
        g_help = new HelpWindow;
        g_help->setAttribute(Qt::WA_DeleteOnClose);
        if (Ombrix40MainMod::MainFrame) {
            QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(g_help);
            sub->resize(g_help->size());
        }
    }
    g_help->setSource(QUrl::fromLocalFile(file));
    frmMain::bringForward(g_help);
    return g_help;
}
