/*
 * A chart window whose single chart control always fills the widget, placed into the main MDI
 * frame the first time a frame is needed.
 */
#include "F3.h"

#include "ChartControl.h"
#include "Ombrix40MainMod.h"
#include "frmMain.h"
#include <ombRuntime/Twips.h>

#include <QMdiSubWindow>
#include <QResizeEvent>

namespace {
// The design position and size in twips, converted to pixels by twipsToPixels when the window is
// sized and when it is first framed.
constexpr int kDesignLeft = 4110;
constexpr int kDesignTop = 3765;
constexpr int kDesignWidth = 6435;
constexpr int kDesignHeight = 5115;
} // namespace

F3::F3(QWidget *parent)
    : QWidget(parent)
    , m_chart(new omb::ChartControl(this))
{
    setObjectName(QStringLiteral("F3"));
    m_chart->setObjectName(QStringLiteral("ChartFX1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Graph!"));
    resize(omb::twipsToPixels(kDesignWidth), omb::twipsToPixels(kDesignHeight));
    m_chart->setGeometry(rect());
}

F3::~F3() = default;

QWidget *F3::frameWindow()
{
    // Only a parentless window is framed, so this runs once. Later calls find the QMdiSubWindow as
    // parent and return it, and with no main frame the widget itself serves as the window.
    if (!parentWidget() && Ombrix40MainMod::MainFrame) {
        QMdiSubWindow *sub = Ombrix40MainMod::MainFrame->addChild(this);
        sub->move(omb::twipsToPixels(kDesignLeft), omb::twipsToPixels(kDesignTop));
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

bool F3::windowMaximized()
{
    return frameWindow()->isMaximized();
}

void F3::moveTo(int topTwips, int leftTwips)
{
    QWidget *window = frameWindow();
    // A maximized window keeps filling the frame.
    if (!window->isMaximized())
        window->move(omb::twipsToPixels(leftTwips), omb::twipsToPixels(topTwips));
}

void F3::Show()
{
    QWidget *window = frameWindow();
    window->show();
    show();
    // The frame is raised after showing, so the chart comes in front of the other MDI windows.
    window->raise();
}

void F3::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The chart is resized with every resize of the window, so it keeps covering it.
    m_chart->setGeometry(0, 0, event->size().width(), event->size().height());
}
