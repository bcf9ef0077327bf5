#pragma once
// A host stand-in test with devhost/start's second user beside the program
// user: a job of the guest's own and, when the test names a prefix for it, a
// throw-away library the guest owns, named by that prefix and the process.
#include "DevhostLibraryTest.h"

#include <QCoreApplication>

#include <memory>

class DevhostGuestTest : public DevhostLibraryTest
{
protected:
    explicit DevhostGuestTest(const char *prefix, const char *guestPrefix = nullptr)
        : DevhostLibraryTest(prefix)
        , m_guestPrefix(QString::fromLatin1(guestPrefix))
    {
    }
    void SetUp() override
    {
        DevhostLibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_guest = openGuest();
        ASSERT_TRUE(m_guest && m_guest->connected()) << "devhost/start names no second user";
        m_guestName = OdbcTestEnv::hostValue(QStringLiteral("OMBRIX_HOST_GUEST_UID"));
        if (m_guestPrefix.isEmpty())
            return;
        m_glib = m_guestPrefix + QString::number(QCoreApplication::applicationPid() % 100000);
        m_guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_glib));
    }
    void TearDown() override
    {
        // The program user's objects first: they may stand on the guest's, which
        // the host keeps while they do; the guest's library then goes whole.
        DevhostLibraryTest::TearDown();
        if (m_guest && !m_glib.isEmpty())
            m_guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_glib));
    }

    QString m_guestPrefix;
    std::unique_ptr<OdbcExec> m_guest;
    // The guest user's name, as devhost/start gives it.
    QString m_guestName;
    // The guest's own library; empty when the test names no prefix for it.
    QString m_glib;
};
