#pragma once
// What the X server tests share: key presses sent through the X server's test
// extension (xdotool), which reach the window holding the X focus exactly as a
// keyboard's do, through the window manager and Qt's xcb key mapping, and a
// picture of the whole display for a person to look at.
#include "EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace XServer {

inline ::testing::AssertionResult run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(eventwait::kLimitMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure() << program.toStdString() << " " << args.join(' ').toStdString()
                                             << " failed: " << p.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// Presses keys as xdotool names them ("ctrl+F4", "F5"), with no modifier held.
inline ::testing::AssertionResult pressKeys(const QString &keys)
{
    return run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
}

// Moves the pointer to the middle of a widget, as the mouse would.
inline ::testing::AssertionResult pointAt(const QWidget *widget)
{
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    return run(
        QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()) });
}

// Clicks the first button where the pointer is moved to, through the X server to
// whatever window is there.
inline ::testing::AssertionResult clickAt(const QPoint &global)
{
    return run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
            QStringLiteral("click"), QStringLiteral("1") });
}

// The client windows the window manager manages, bottom to top.
inline QList<WId> stackingOrder()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") });
    if (!xprop.waitForFinished(eventwait::kLimitMs))
        return {};
    QList<WId> out;
    const QString text = QString::fromLatin1(xprop.readAllStandardOutput());
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(text); it.hasNext();)
        out << WId(it.next().captured().toULongLong(nullptr, 16));
    return out;
}

// Whether the window manager stacks upper's window above lower's.
inline bool above(const QWidget *upper, const QWidget *lower)
{
    const QList<WId> order = stackingOrder();
    const qsizetype u = order.indexOf(upper->winId());
    const qsizetype l = order.indexOf(lower->winId());
    return u >= 0 && l >= 0 && u > l;
}

// Makes a top-level window the active one, as the window manager does for a click on it.
inline ::testing::AssertionResult activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    if (QTest::qWaitForWindowActive(window, eventwait::kLimitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window manager did not activate "
                                         << window->objectName().toStdString();
}

// Waits (handling events, up to the suite's one limit for a fault) until value()
// equals expected; says what it was otherwise. Events already posted (a
// window's queued activation) are handled first.
template <typename F, typename T>
::testing::AssertionResult becomes(F value, const T &expected, int ms = eventwait::kLimitMs)
{
    QCoreApplication::processEvents();
    if (QTest::qWaitFor([&] { return value() == expected; }, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still " << ::testing::PrintToString(value()) << ", expected "
                                         << ::testing::PrintToString(expected);
}

// What the program and the X server have to say to each other, said: the
// events Qt has posted, handled; then a round trip to the server, so that every
// event it had for the program (a key or click xdotool sent, an exposure) is in
// hand and handled. The events of a step, waited for as events, never for a time.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    QCoreApplication::processEvents();
}

// The whole display as a PNG under artifacts/.
inline ::testing::AssertionResult shot(const char *name)
{
    // What the program has painted, sent and taken by the server before the picture.
    settle();
    QDir().mkpath(QDir::currentPath() + QStringLiteral("/artifacts"));
    return run(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"),
            QDir::currentPath() + QStringLiteral("/artifacts/") + QString::fromLatin1(name) });
}

} // namespace XServer
