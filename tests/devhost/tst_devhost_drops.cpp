// No user's DROP ... CASCADE takes another user's object, as the host refuses
// to drop what another user's object depends on (SQL0478): the program user
// keeps a view, routines and a trigger over the guest's table, type and
// function, each in its own library, and every DROP of the guest's that would
// take one of them is refused, leaving everything of both as it was.
#include "DevhostLibraryTest.h"

#include <gtest/gtest.h>

namespace {

class DevhostDropsTest : public DevhostLibraryTest
{
protected:
    DevhostDropsTest()
        : DevhostLibraryTest("DDR")
    {
    }
    void SetUp() override
    {
        DevhostLibraryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_guest = openGuest();
        ASSERT_TRUE(m_guest && m_guest->connected()) << "devhost/start names no second user";
        m_glib = QStringLiteral("GDR%1").arg(QCoreApplication::applicationPid() % 100000);
        m_guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_glib));
    }
    void TearDown() override
    {
        // The program user's objects first: the guest's library then goes whole.
        DevhostLibraryTest::TearDown();
        if (m_guest)
            m_guest->exec(QStringLiteral("drop schema if exists %1 cascade").arg(m_glib));
    }
    // The statement with %1 as the program user's library and %2 as the guest's.
    QString libs(const char *sql) const
    {
        return QString::fromUtf8(sql).replace(QLatin1String("%1"), m_lib).replace(QLatin1String("%2"), m_glib);
    }
    // The program user's objects, each as "kind name", as the catalog lists them.
    QStringList programUsersObjects()
    {
        QStringList out;
        for (const auto &row : m_db->query(
                 libs("SELECT 'relation ' || c.relname FROM pg_catalog.pg_class c WHERE c.relnamespace = "
                      "lower('%1')::regnamespace AND c.relkind IN ('r', 'v') "
                      "UNION ALL SELECT 'routine ' || p.proname FROM pg_catalog.pg_proc p WHERE p.pronamespace = "
                      "lower('%1')::regnamespace "
                      "UNION ALL SELECT 'trigger ' || t.tgname FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c "
                      "ON c.oid = t.tgrelid WHERE c.relnamespace = lower('%1')::regnamespace AND NOT t.tgisinternal "
                      "ORDER BY 1")))
            out << row.value(0).toString();
        return out;
    }

    std::unique_ptr<OdbcExec> m_guest;
    QString m_glib;
};

} // namespace

TEST_F(DevhostDropsTest, TheGuestsDropCascadeTakesNoneOfTheProgramUsersObjects)
{
    // The guest's library: a table, a row type and a trigger function, all
    // shared; and a table with only its own view over it.
    for (const char *statement : {
             "create schema %2",
             "create table %2.gt (k integer, v varchar(10))",
             "insert into %2.gt values (1, 'one')",
             "create type %2.gct as (a integer, b varchar(10))",
             "create function %2.gtrg() returns trigger language plpgsql as 'begin return new; end'",
             "create table %2.gown (k integer)",
             "create view %2.gownv as select k from %2.gown",
             "grant usage on schema %2 to public",
             "grant select on %2.gt to public",
             "grant usage on type %2.gct to public",
             "grant execute on function %2.gtrg() to public",
         })
        ASSERT_TRUE(m_guest->exec(libs(statement))) << statement << ": " << m_guest->lastError().toStdString();
    // The program user's, in its own library, each over one of the guest's.
    for (const char *statement : {
             "create view %1.over_table as select k, v from %2.gt",
             "create function %1.by_row(r %2.gt) returns integer language sql as 'select 1'",
             "create function %1.by_type(r %2.gct) returns integer language sql as 'select 2'",
             "create table %1.keep (k integer)",
             "create trigger keep_t before insert on %1.keep for each row execute function %2.gtrg()",
             "insert into %1.keep values (7)",
         })
        ASSERT_TRUE(m_db->exec(libs(statement))) << statement << ": " << m_db->lastError().toStdString();
    const QStringList before = programUsersObjects();
    ASSERT_EQ(before,
        QStringList({ "relation keep", "relation over_table", "routine by_row", "routine by_type", "trigger keep_t" }));

    const struct
    {
        const char *drop;
        const char *takes; // what of the program user's it would take
    } cases[] = {
        { "drop table %2.gt cascade", "the view over it and the routine of its row type" },
        { "drop type %2.gct cascade", "the routine of the type" },
        { "drop function %2.gtrg() cascade", "the trigger running it" },
        { "drop schema %2 cascade", "all of them" },
        { "DROP TABLE %2.GT CASCADE", "the same, in the host's words" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drop);
        EXPECT_FALSE(m_guest->exec(libs(c.drop))) << "took " << c.takes;
        EXPECT_TRUE(m_guest->lastError().contains(QLatin1String("SQL0478 "))) << m_guest->lastError().toStdString();
        EXPECT_EQ(programUsersObjects(), before) << c.takes;
    }
    // Each still works, the guest's objects under it included.
    EXPECT_EQ(m_db->scalar(libs("SELECT V FROM %1.OVER_TABLE WHERE K = 1")).toString(), QStringLiteral("one"));
    EXPECT_TRUE(m_db->exec(libs("INSERT INTO %1.KEEP VALUES (8)"))) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar(libs("SELECT COUNT(*) FROM %1.KEEP")).toInt(), 2);
    // What depends only on the guest's own objects is the guest's to drop.
    EXPECT_TRUE(m_guest->exec(libs("drop table %2.gown cascade"))) << m_guest->lastError().toStdString();
    EXPECT_EQ(m_guest
                  ->scalar(libs("select count(*) from pg_catalog.pg_class where relnamespace = "
                                "lower('%2')::regnamespace and relname in ('gown', 'gownv')"))
                  .toInt(),
        0);
}
