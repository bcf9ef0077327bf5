// The program's event-loop guard, with the program's own application object:
// this test brings its own main, because the guard is the application.
#include "ErrDisplay.h"
#include "EventWait.h"
#include "OmbrixApplication.h"
#include "TestExit.h"
#include <ombRuntime/OmbError.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

namespace {

// Reads the text shown in the error display's child named Description, which is how the tests
// check that a thrown message reached the dialog.
QString shownDescription()
{
    return ErrDisplay::instance()->findChild<QPlainTextEdit *>(QStringLiteral("Description"))->toPlainText();
}

// A throw from a slot connected to clicked must be counted once, open the error display, and leave
// later clicks on both buttons working.
TEST(OmbrixApplicationTest, ExceptionFromAClickedSlotIsShownAndTheProgramGoesOn)
{
    // The cast succeeds only because main constructs an OmbrixApplication; any other application
    // object would give null here.
    auto *app = qobject_cast<OmbrixApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // caughtCount accumulates across all tests in the process, so each test compares against its
    // own starting value.
    const int before = app->caughtCount();

    QWidget window;
    auto *failing = new QPushButton(QStringLiteral("Fail"), &window);
    auto *working = new QPushButton(QStringLiteral("Work"), &window);
    working->move(0, 40);
    int worked = 0;
    QObject::connect(failing, &QPushButton::clicked, [] { throw std::runtime_error("slot failed on purpose"); });
    QObject::connect(working, &QPushButton::clicked, [&worked] { ++worked; });
    window.show();
    // Clicks need an exposed window; this waits at most eventwait::kLimitMs for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, eventwait::kLimitMs));

    QTest::mouseClick(failing, Qt::LeftButton);
    // The click is delivered synchronously, so the guard must already have caught the exception by
    // the time mouseClick returns.
    EXPECT_EQ(app->caughtCount(), before + 1);
    ASSERT_TRUE(ErrDisplay::exists());
    EXPECT_TRUE(ErrDisplay::instance()->isVisible());
    EXPECT_TRUE(shownDescription().contains(QStringLiteral("slot failed on purpose")))
        << shownDescription().toStdString();
    EXPECT_EQ(ErrDisplay::instance()->findChild<QLineEdit *>(QStringLiteral("Operation"))->text(),
        QStringLiteral("Program Exception"));

    // The same window and the rest of the program still answer.
    QTest::mouseClick(working, Qt::LeftButton);
    // A second failing click between two working ones: worked reaching 2 and the count reaching
    // before + 2 show that one throw breaks neither connection.
    QTest::mouseClick(failing, Qt::LeftButton);
    QTest::mouseClick(working, Qt::LeftButton);
    EXPECT_EQ(worked, 2);
    EXPECT_EQ(app->caughtCount(), before + 2);
    // Unloading the display keeps a later test's exists() check from passing on a leftover dialog.
    ErrDisplay::unload();
}

TEST(OmbrixApplicationTest, NumberedErrorFromAQueuedCallKeepsItsNumberAndTheLoopRuns)
{
    auto *app = qobject_cast<OmbrixApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const int before = app->caughtCount();
    bool later = false;
    // The throw comes from a queued timer call, outside any widget event, and its number 3704 must
    // appear in the NativeError field.
    QTimer::singleShot(0, [] { throw OmbError(3704, QStringLiteral("Test"), QStringLiteral("connection is closed")); });
    // The 20 ms timer firing shows that the event loop went on running after the throw.
    QTimer::singleShot(20, [&later] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, eventwait::kLimitMs));
    EXPECT_EQ(app->caughtCount(), before + 1);
    EXPECT_TRUE(shownDescription().contains(QStringLiteral("connection is closed")));
    EXPECT_EQ(
        ErrDisplay::instance()->findChild<QLineEdit *>(QStringLiteral("NativeError"))->text(), QStringLiteral("3704"));
    ErrDisplay::unload();
}

TEST(OmbrixApplicationTest, NonStandardExceptionIsStillCaught)
{
    auto *app = qobject_cast<OmbrixApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    const int before = app->caughtCount();
    // An int is not derived from std::exception, yet the guard must still count it.
    QTimer::singleShot(0, [] { throw 42; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->caughtCount() == before + 1; }, eventwait::kLimitMs));
    EXPECT_TRUE(ErrDisplay::exists());
    ErrDisplay::unload();
}

} // namespace

// The application is constructed before InitGoogleTest, so Qt removes its own options from argc
// and argv first, and the tests can reach it through QCoreApplication::instance.
int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    // Offscreen is used only when no platform was chosen, so a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OmbrixApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Qt's exec() is never called: the QTest waits spin the event loop themselves.
    return testExitCode(RUN_ALL_TESTS());
}
