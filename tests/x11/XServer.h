#pragma once
// What the X server tests share: key presses sent through the X server's test
// extension (xdotool), which reach the window holding the X focus exactly as a
// keyboard's do, through the window manager and Qt's xcb key mapping, and a
// picture of the whole display for a person to look at.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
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
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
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

// Makes a top-level window the active one, as the window manager does for a click on it.
inline ::testing::AssertionResult activate(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    if (QTest::qWaitForWindowActive(window, 5000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window manager did not activate "
                                         << window->objectName().toStdString();
}

// Waits (up to 5 s, handling events) until value() equals expected; says what it was otherwise.
// Events already posted (a window's queued activation) are handled first.
template <typename F, typename T>::testing::AssertionResult becomes(F value, const T &expected, int ms = 5000)
{
    QCoreApplication::processEvents();
    if (QTest::qWaitFor([&] { return value() == expected; }, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still " << ::testing::PrintToString(value()) << ", expected "
                                         << ::testing::PrintToString(expected);
}

// The whole display as a PNG under artifacts/.
inline ::testing::AssertionResult shot(const char *name)
{
    QTest::qWait(100);
    QDir().mkpath(QDir::currentPath() + QStringLiteral("/artifacts"));
    return run(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"),
            QDir::currentPath() + QStringLiteral("/artifacts/") + QString::fromLatin1(name) });
}

} // namespace XServer
