// A user's own library (the user profile's name, which PostgreSQL keeps in
// lower case) is the first schema of that user's path, where an unqualified
// name is looked for and an unqualified CREATE puts its object. It stays that
// user's name when the user has dropped the library: no other user makes a
// library of it, in either case, by CREATE SCHEMA or by renaming one of its
// own, and the user makes it again.
#include "DevhostLibraryTest.h"

#include <gtest/gtest.h>

namespace {

class DevhostOwnLibraryTest : public DevhostLibraryTest
{
protected:
    DevhostOwnLibraryTest()
        : DevhostLibraryTest("DOL")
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
    }
    void TearDown() override
    {
        // Whatever became of the tries, the guest's library is its own again.
        if (m_guest) {
            const QString own = m_guestName.toLower();
            // A library of the program user's of that name, however written
            // (the ordinary name is PostgreSQL's lower-case one, a delimited
            // one in lower case its upper-case one), goes; the guest's own is
            // not the program user's to drop.
            if (m_db)
                for (const QString &name : { m_guestName.toUpper(), QLatin1Char('"') + own + QLatin1Char('"') })
                    m_db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(name));
            if (m_guest
                    ->scalar(
                        QStringLiteral("select count(*) from pg_catalog.pg_namespace where nspname = '%1'").arg(own))
                    .toInt()
                == 0)
                m_guest->exec(QStringLiteral("CREATE SCHEMA %1").arg(m_guestName.toUpper()));
        }
        DevhostLibraryTest::TearDown();
    }

    std::unique_ptr<OdbcExec> m_guest;
    QString m_guestName;
};

} // namespace

TEST_F(DevhostOwnLibraryTest, ADroppedOwnLibraryStaysItsUsersName)
{
    const QString upper = m_guestName.toUpper(), lower = m_guestName.toLower();
    ASSERT_FALSE(upper.isEmpty());
    // The guest drops its own library, empty or not.
    ASSERT_TRUE(m_guest->exec(QStringLiteral("create table %1.dropped_with_it (k integer)").arg(upper)))
        << m_guest->lastError().toStdString();
    ASSERT_TRUE(m_guest->exec(QStringLiteral("drop schema %1 cascade").arg(upper)))
        << m_guest->lastError().toStdString();
    ASSERT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_namespace WHERE nspname IN ('%1', '%2')")
                               .arg(lower, upper))
                  .toInt(),
        0);

    // The program user tries its name in every case and way.
    const struct
    {
        const char *what;
        QString statement;
    } tries[] = {
        { "the ordinary name, kept in lower case", QStringLiteral("CREATE SCHEMA %1").arg(upper) },
        { "the delimited lower-case name", QStringLiteral("CREATE SCHEMA \"%1\"").arg(lower) },
        { "the delimited upper-case name", QStringLiteral("CREATE SCHEMA \"%1\"").arg(upper) },
        { "the lower-case name by rename", QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(m_lib, upper) },
        { "a library made and given its name", QStringLiteral("CREATE SCHEMA %1X").arg(m_lib) },
    };
    m_extraLibs << m_lib + QLatin1Char('X');
    for (const auto &t : tries) {
        SCOPED_TRACE(t.what);
        if (QLatin1String(t.what) == QLatin1String("a library made and given its name")) {
            ASSERT_TRUE(m_db->exec(t.statement)) << m_db->lastError().toStdString();
            EXPECT_FALSE(m_db->exec(QStringLiteral("ALTER SCHEMA %1X RENAME TO \"%2\"").arg(m_lib, lower)));
        } else {
            EXPECT_FALSE(m_db->exec(t.statement)) << t.statement.toStdString();
        }
        EXPECT_TRUE(m_db->lastError().contains(QLatin1String("SQL0552 "))) << m_db->lastError().toStdString();
        EXPECT_EQ(
            m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_namespace WHERE lower(nspname) = '%1'")
                             .arg(lower))
                .toInt(),
            0);
    }
    // The program user's own library went nowhere.
    EXPECT_EQ(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_namespace WHERE nspname = '%1'")
                               .arg(m_lib.toLower()))
                  .toInt(),
        1);

    // The guest makes it again, and its unqualified names find it first.
    ASSERT_TRUE(m_guest->exec(QStringLiteral("CREATE SCHEMA %1").arg(upper))) << m_guest->lastError().toStdString();
    ASSERT_TRUE(m_guest->exec(QStringLiteral("CREATE TABLE MADE_AGAIN (K INTEGER)")))
        << m_guest->lastError().toStdString();
    EXPECT_EQ(m_guest
                  ->scalar(QStringLiteral("select n.nspname from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                                          "on n.oid = c.relnamespace where c.relname = 'made_again'"))
                  .toString(),
        lower);
    EXPECT_TRUE(m_guest->exec(QStringLiteral("DROP TABLE MADE_AGAIN"))) << m_guest->lastError().toStdString();
}
