// The primary keys rowset right after the indexes rowset of the same table
// answers from the rows the indexes rowset read, and only while nothing ran on
// the connection in between. A second connection changes the key between the
// two calls, so that which rows came back shows whether the driver was asked.
#include "AdoTestHelpers.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QThread>

#include <functional>

class AdoSchemaReuseTest : public SqliteOdbcTest
{
protected:
    static AdoConnectionPtr open()
    {
        auto c = AdoConnection::create();
        c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
        return c;
    }
    static AdoRecordsetPtr indexes(AdoConnection &c, const QString &table)
    {
        return c.OpenSchema(adSchemaIndexes, { QVariant(), QVariant(), QVariant(), QVariant(), table });
    }
    // The key's columns in key order, as "column:ordinal" joined by commas.
    static QString primaryKey(AdoConnection &c, const QString &table)
    {
        const AdoRecordsetPtr rs = c.OpenSchema(adSchemaPrimaryKeys, { QVariant(), QVariant(), table });
        QStringList parts;
        for (; !rs->Eof(); rs->MoveNext())
            parts << QStringLiteral("%1:%2").arg(rs->Fields().Item(QStringLiteral("COLUMN_NAME")).Value().toString(),
                rs->Fields().Item(QStringLiteral("ORDINAL")).Value().toString());
        return parts.join(QLatin1Char(','));
    }
    static void createTables(AdoConnection &c)
    {
        c.Execute(QStringLiteral("create table t (a integer, b integer, c integer, primary key (a, b))"));
        c.Execute(QStringLiteral("create index t_c on t (c)"));
        c.Execute(QStringLiteral("create table u (x integer primary key, y integer)"));
    }
    // From another connection: t's key becomes (c).
    static void rekey(AdoConnection &other)
    {
        other.Execute(QStringLiteral("drop table t"));
        other.Execute(QStringLiteral("create table t (a integer, b integer, c integer primary key)"));
    }
};

TEST_F(AdoSchemaReuseTest, PrimaryKeyAfterIndexesMatchesAFreshRead)
{
    const AdoConnectionPtr c = open();
    createTables(*c);
    const QString fresh = primaryKey(*c, QStringLiteral("t"));
    EXPECT_EQ(fresh, QStringLiteral("a:1,b:2"));
    const AdoRecordsetPtr ix = indexes(*c, QStringLiteral("t"));
    ASSERT_GE(ix->RecordCount(), 1);
    const AdoRecordsetPtr pk = c->OpenSchema(adSchemaPrimaryKeys, { QVariant(), QVariant(), QStringLiteral("t") });
    ASSERT_EQ(pk->RecordCount(), 2);
    const AdoRecordsetPtr again
        = open()->OpenSchema(adSchemaPrimaryKeys, { QVariant(), QVariant(), QStringLiteral("t") });
    ASSERT_EQ(again->RecordCount(), 2);
    for (; !pk->Eof(); pk->MoveNext(), again->MoveNext())
        for (int f = 0; f < pk->Fields().Count(); ++f)
            EXPECT_EQ(pk->Fields().Item(f).Value(), again->Fields().Item(f).Value())
                << pk->Fields().Item(f).Name().toStdString();
}

TEST_F(AdoSchemaReuseTest, ReusedOnlyWhenNothingRanInBetween)
{
    struct Case
    {
        const char *name;
        std::function<void(AdoConnection &)> between;
        QString expected;
    };
    const QString before = QStringLiteral("a:1,b:2");
    const QString after = QStringLiteral("c:1");
    const QList<Case> cases = {
        { "nothing", [](AdoConnection &) {}, before },
        { "a statement", [](AdoConnection &c) { c.Execute(QStringLiteral("select 1")); }, after },
        { "a transaction",
            [](AdoConnection &c) {
                c.BeginTrans();
                c.RollbackTrans();
            },
            after },
        { "another table's indexes", [](AdoConnection &c) { indexes(c, QStringLiteral("u")); }, after },
        { "another table's key",
            [](AdoConnection &c) { EXPECT_EQ(primaryKey(c, QStringLiteral("u")), QStringLiteral("x:1")); }, after },
        { "the same table's key already read",
            [&](AdoConnection &c) { EXPECT_EQ(primaryKey(c, QStringLiteral("t")), before); }, after },
        { "a reconnection",
            [&](AdoConnection &c) {
                c.Close();
                c.Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
            },
            after },
        { "a pause", [](AdoConnection &) { QThread::msleep(2100); }, after },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(databasePath());
        const AdoConnectionPtr c = open();
        const AdoConnectionPtr other = open();
        createTables(*c);
        indexes(*c, QStringLiteral("t"));
        // Changed before the calls in between, so that any of them that reads
        // the key from the driver sees the new one.
        rekey(*other);
        k.between(*c);
        EXPECT_EQ(primaryKey(*c, QStringLiteral("t")), k.expected);
        // Used once: the next read asks the driver.
        EXPECT_EQ(primaryKey(*c, QStringLiteral("t")), after);
    }
}
