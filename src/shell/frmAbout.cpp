#include "frmAbout.h"
#include "OmbVersion.h"

#include "Ombrix40MainMod.h"
#include "ToolbarIcons.h"
#include "frmMain.h"
#include <ombRuntime/StartupSettings.h>
#include <ombRuntime/UserPrompt.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
QPointer<frmAbout> g_about;
}

QString frmAbout::versionText()
{
    return QStringLiteral("Version 4.2.26");
}

frmAbout::frmAbout(QWidget *parent)
    : QWidget(parent)
{
    auto *icon = new QLabel;
    m_title = new QLabel;
    m_version = new QLabel;
    m_description = new QLabel;
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_sysInfo = new QPushButton(tr("&System Info..."));

    setObjectName(QStringLiteral("frmAbout"));
    icon->setObjectName(QStringLiteral("picIcon"));
    m_title->setObjectName(QStringLiteral("lblTitle"));
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_description->setObjectName(QStringLiteral("lblDescription"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(m_title);
    texts->addWidget(m_version);
    texts->addWidget(m_description);
    top->addLayout(texts, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_sysInfo);
    buttons->addStretch();
    top->addLayout(buttons);
    setLayout(top);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(m_sysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    setWindowTitle(QStringLiteral("About ") + programTitle());
    icon->setPixmap(ToolbarIcons::applicationIcon().pixmap(48, 48));
    QFont f = m_title->font();
    f.setPointSizeF(13.5);
    m_title->setFont(f);
    m_title->setText(programTitle());
    m_version->setText(versionText());
    m_description->setText(QStringLiteral("Ombrix " OMB_VERSION_TEXT " Enterprise Edition\r\n"
                                          "A SQL workbench for DB2 on IBM i and other ODBC data sources.\r\n"
                                          "\r\n"
                                          "This program is protected by copyright law.\r\n"
                                          "Use it only as your licence allows."));
    m_ok->setDefault(true);
}

frmAbout *frmAbout::showShared()
{
    if (!g_about) {
        g_about = new frmAbout;
        g_about->setAttribute(Qt::WA_DeleteOnClose);
        if (Ombrix40MainMod::MainFrame) {
            QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(g_about);
            sub->setWindowFlags(
                Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        }
    }
    frmMain::bringForward(g_about);
    return g_about;
}

void frmAbout::StartSysInfo()
{
    // This platform has no system information program.
    UserPrompt::current().ask(
        { .text = QStringLiteral("System Information Is Unavailable At This Time"), .title = programTitle() });
}
