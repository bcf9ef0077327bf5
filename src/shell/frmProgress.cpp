/*
 * Drives the progress window through the table-load callbacks: started resets the bar and shows
 * the window, setStatus and setValue update it, and finished hides it. Each update runs pending
 * events itself, so the window repaints while the load keeps control.
 */
#include "frmProgress.h"

#include <ombRuntime/Twips.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmProgress::frmProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    m_label = new QLabel(tr("Loading: <x> Objects"));
    m_bar = new QProgressBar;

    setObjectName(QStringLiteral("frmProgress"));
    m_label->setObjectName(QStringLiteral("Label1"));
    m_bar->setObjectName(QStringLiteral("PB"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);

    setWindowTitle(tr("Operation Progress"));
    setModal(true);
    setFixedSize(omb::twipsToPixels(6225), omb::twipsToPixels(975) + m_label->sizeHint().height());
}

void frmProgress::started(const QString &)
{
    m_bar->setValue(0);
    show();
    QCoreApplication::processEvents();
}

void frmProgress::setStatus(const QString &text)
{
    m_label->setText(text);
    QCoreApplication::processEvents();
}

void frmProgress::setMaximum(int maximum)
{
    // A maximum of at least 1 keeps a zero count from turning the bar into Qt's busy indicator.
    m_bar->setMaximum(std::max(maximum, 1));
}

void frmProgress::setValue(int value)
{
    m_bar->setValue(std::min(value, m_bar->maximum()));
    // User input stays queued, so it is not handled during a step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmProgress::finished()
{
    hide();
}
