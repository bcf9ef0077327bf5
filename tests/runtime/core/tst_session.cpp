/*
 * Checks the runtime Session: which object Session::instance() returns as ScopedSession objects
 * nest and as a bare installed Session is destroyed, the defaults a fresh session starts with,
 * which of four change signals each setter raises, and the diagram dimensions that InitDimensions
 * fills in. Each test works on a ScopedSession so that the program's own session is current again
 * afterwards. The checks compare addresses, so they rely on instance() returning the installed
 * object itself.
 */
#include "ScopedSession.h"
#include <ombRuntime/Session.h>

#include <gtest/gtest.h>

#include <functional>

TEST(SessionTest, AnInstalledSessionIsCurrentUntilTheOneItReplacedComesBack)
{
    // Taken before any scope so the last check can show the program-wide session is current again
    // once every scoped one is gone.
    Session &program = Session::instance();
    {
        ScopedSession outer;
        EXPECT_EQ(&Session::instance(), &*outer);
        {
            ScopedSession inner;
            EXPECT_EQ(&Session::instance(), &*inner);
        }
        // Ending the inner scope must bring back the outer session, not the program's, so sessions
        // are restored in nesting order.
        EXPECT_EQ(&Session::instance(), &*outer);
    }
    EXPECT_EQ(&Session::instance(), &program);

    // A session that ends while installed leaves the program's in place.
    {
        Session gone;
        // No scope undoes this install, so the check after the block relies on the destruction of
        // gone alone to hand instance() back to the program's session.
        Session::install(&gone);
        EXPECT_EQ(&Session::instance(), &gone);
    }
    EXPECT_EQ(&Session::instance(), &program);
}

TEST(SessionTest, AFreshSessionIsGenericWithTheDotSeparatorAndNothingOpen)
{
    ScopedSession session;
    EXPECT_FALSE(session->AS400SpecificMode());
    EXPECT_EQ(session->CatalogSeparator(), ".");
    EXPECT_FALSE(session->MainConnection());
    EXPECT_FALSE(session->LocalConnection());
    EXPECT_FALSE(session->MainOdbcConnection());
    EXPECT_FALSE(session->OdbcEnvironment());
    EXPECT_TRUE(session->job().HostJobString.isEmpty());
    EXPECT_EQ(session->options().RecordsetCacheSize, 0);
    EXPECT_EQ(session->recall().ParmRefreshSupport, 0);
    EXPECT_FALSE(session->recall().LastBoundParms);
}

TEST(SessionTest, EveryChangeRaisesItsSignal)
{
    ScopedSession session;
    Session &s = *session;
    // Each row pairs a change with how often each signal should fire. The rows run in order on one
    // session, so later rows see earlier state. Setting the mode to true a second time expects no
    // signal, so an unchanged value stays silent. setLogon expects none of the four signals.
    const struct
    {
        const char *what;
        std::function<void()> change;
        int connection, mode, server, options;
    } cases[] = {
        { "main connection", [&] { s.setMainConnection(nullptr); }, 1, 0, 0, 0 },
        { "local connection", [&] { s.setLocalConnection(nullptr); }, 1, 0, 0, 0 },
        { "ODBC connection", [&] { s.setOdbcConnection(nullptr, nullptr); }, 1, 0, 0, 0 },
        { "host mode", [&] { s.setAS400SpecificMode(true); }, 0, 1, 0, 0 },
        { "the same mode again", [&] { s.setAS400SpecificMode(true); }, 0, 0, 0, 0 },
        { "server", [&] { s.setServer("HOST", "V7R5"); }, 0, 0, 1, 0 },
        { "separator", [&] { s.setCatalogSeparator("/"); }, 0, 0, 1, 0 },
        { "job",
            [&] {
                s.setJob({ "QZDASOINIT", "QUSER", "123456", "123456/QUSER/QZDASOINIT" });
            },
            0, 0, 1, 0 },
        { "options", [&] { s.setOptions(SessionOptions {}); }, 0, 0, 0, 1 },
        { "logon",
            [&] {
                s.setLogon({ "DSN=X;", "X", "ME", "secret" });
            },
            0, 0, 0, 0 },
    };
    int connection = 0, mode = 0, server = 0, options = 0;
    // Connected before the loop, so every emission made by a row's change is counted; the counters
    // are reset per row.
    QObject::connect(&s, &Session::connectionChanged, [&] { ++connection; });
    QObject::connect(&s, &Session::modeChanged, [&] { ++mode; });
    QObject::connect(&s, &Session::serverChanged, [&] { ++server; });
    QObject::connect(&s, &Session::optionsChanged, [&] { ++options; });
    for (const auto &c : cases) {
        connection = mode = server = options = 0;
        c.change();
        EXPECT_EQ(connection, c.connection) << c.what;
        EXPECT_EQ(mode, c.mode) << c.what;
        EXPECT_EQ(server, c.server) << c.what;
        EXPECT_EQ(options, c.options) << c.what;
    }
    // Checked after all rows: the values set by earlier rows are still in place.
    EXPECT_TRUE(s.AS400SpecificMode());
    EXPECT_EQ(s.ServerName(), "HOST");
    EXPECT_EQ(s.DbmsVersion(), "V7R5");
    EXPECT_EQ(s.CatalogSeparator(), "/");
    EXPECT_EQ(s.job().HostJobNumber, "123456");
    EXPECT_EQ(s.logon().LogonUser, "ME");
}

TEST(SessionTest, DiagramDimensionsAreSetAtStartUp)
{
    ScopedSession session;
    EXPECT_EQ(session->dimensions().MinBoxWidth, 0);
    // The zero width checked just before shows the values come only from this call, not from
    // construction.
    session->dimensions().InitDimensions();
    const DiagramDimensions &d = session->dimensions();
    EXPECT_EQ(d.MinBoxHeight, 600);
    EXPECT_EQ(d.MinBoxWidth, 2000);
    EXPECT_EQ(d.BoxHeaderHeight, 600);
    EXPECT_EQ(d.BoxFieldHeight, 300);
    EXPECT_EQ(d.BoxFieldOffset, 50);
    EXPECT_EQ(d.BoxCharWidth, 112);
}
