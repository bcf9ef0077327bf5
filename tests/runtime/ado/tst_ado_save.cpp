// Recordsets whose column names clash as XML attribute names, saved in the
// persisted XML format: two columns of one name (a join, "a AS x, b AS x"), a
// name that is no XML name next to a column whose real name is the one made up
// for it. Every file must be read by a strict XML reader, and each column found
// again under its own attribute with its original name.
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <pugixml.hpp>

namespace {

struct SavedColumn
{
    QString attribute;
    QString name; // rs:name when given, else the attribute's name
};

// The file's columns in order, checked on the way: the file is well-formed for
// a strict reader (which refuses an attribute written twice), and no two
// columns share an attribute.
QList<SavedColumn> savedColumns(const QString &file, pugi::xml_document &doc)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader strict(&f);
    while (!strict.atEnd())
        strict.readNext();
    EXPECT_FALSE(strict.hasError()) << strict.errorString().toStdString();

    EXPECT_TRUE(doc.load_file(QFile::encodeName(file).constData()));
    QList<SavedColumn> out;
    QSet<QString> seen;
    for (const pugi::xpath_node &n : doc.select_nodes("/xml/s:Schema/s:ElementType/s:AttributeType")) {
        SavedColumn c;
        c.attribute = QString::fromUtf8(n.node().attribute("name").value());
        const pugi::xml_attribute original = n.node().attribute("rs:name");
        c.name = original ? QString::fromUtf8(original.value()) : c.attribute;
        EXPECT_FALSE(seen.contains(c.attribute)) << c.attribute.toStdString();
        seen.insert(c.attribute);
        EXPECT_EQ(n.node().attribute("rs:number").as_int(), out.size() + 1);
        out << c;
    }
    return out;
}

QStringList names(const QList<SavedColumn> &columns)
{
    QStringList out;
    for (const SavedColumn &c : columns)
        out << c.name;
    return out;
}

// The values of one row, column by column, through the column's attribute.
QStringList rowValues(const pugi::xml_document &doc, const QList<SavedColumn> &columns, int row)
{
    const pugi::xpath_node_set rows = doc.select_nodes("/xml/rs:data/z:row");
    EXPECT_LT(size_t(row), rows.size());
    QStringList out;
    if (size_t(row) >= rows.size())
        return out;
    for (const SavedColumn &c : columns)
        out << QString::fromUtf8(rows[size_t(row)].node().attribute(c.attribute.toUtf8().constData()).value());
    return out;
}

class AdoSaveTest : public SqliteOdbcTest
{
protected:
    AdoConnectionPtr open()
    {
        auto c = AdoConnection::create();
        c->Open(QStringLiteral("Provider=MSDASQL;DSN=%1;UID=;PWD=;").arg(dsn()));
        return c;
    }
    QString save(const AdoRecordsetPtr &rs, const char *name)
    {
        const QString file = m_dir.filePath(QString::fromLatin1(name));
        rs->Save(file, adPersistXML);
        return file;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(AdoSaveTest, ColumnsOfOneNameGetAttributesOfTheirOwn)
{
    auto c = open();
    c->Execute(QStringLiteral("create table orders (id integer, customer varchar(10))"));
    c->Execute(QStringLiteral("create table customers (id integer, customer varchar(10), x integer)"));
    c->Execute(QStringLiteral("insert into orders values (7, 'ACME')"));
    c->Execute(QStringLiteral("insert into customers values (70, 'ACME', 5)"));
    const struct
    {
        const char *name;
        const char *sql;
        QStringList columns;
        QStringList values;
    } cases[] = {
        { "alias.xml", "select id as x, customer as x from orders", { "x", "x" }, { "7", "ACME" } },
        { "join.xml", "select * from orders o join customers c on c.customer = o.customer",
            { "id", "customer", "id", "customer", "x" }, { "7", "ACME", "70", "ACME", "5" } },
        // The second "x" may not take "c1" from the real c1, nor the made-up name of another.
        { "made-up.xml", "select id as x, customer as x, 1 as c1, 2 as c1_2, 3 as \"c 4\", 4 as c4 from orders",
            { "x", "x", "c1", "c1_2", "c 4", "c4" }, { "7", "ACME", "1", "2", "3", "4" } },
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        for (const int cursor : { adUseServer, adUseClient }) {
            SCOPED_TRACE(cursor == adUseServer ? "server cursor" : "client cursor");
            auto rs = AdoRecordset::create();
            rs->setCursorLocation(cursor);
            rs->Open(QString::fromLatin1(k.sql), c);
            const QString file = save(rs, cursor == adUseServer ? "server.xml" : k.name);
            pugi::xml_document doc;
            const QList<SavedColumn> columns = savedColumns(file, doc);
            EXPECT_EQ(names(columns), k.columns);
            EXPECT_EQ(rowValues(doc, columns, 0), k.values);
            rs->Close();
            QFile::remove(file);
        }
    }
}

TEST_F(AdoSaveTest, AMadeUpNameNeverTakesARealColumnsName)
{
    auto rs = AdoRecordset::create();
    rs->Fields().Append(QStringLiteral("Order Date"), adVarChar, 10, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("c0"), adVarChar, 10, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("xml"), adInteger, 4, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("c2_2"), adInteger, 4, adFldIsNullable);
    rs->Open();
    rs->AddNew({ QStringLiteral("Order Date"), QStringLiteral("c0"), QStringLiteral("xml"), QStringLiteral("c2_2") },
        { QStringLiteral("2024-05-06"), QStringLiteral("real c0"), 3, 4 });
    const QString file = save(rs, "memory.xml");
    pugi::xml_document doc;
    const QList<SavedColumn> columns = savedColumns(file, doc);
    EXPECT_EQ(names(columns), (QStringList { "Order Date", "c0", "xml", "c2_2" }));
    // The real c0 keeps its name; a made-up name steps past every real one.
    EXPECT_EQ(columns.at(0).attribute, QStringLiteral("c0_2"));
    EXPECT_EQ(columns.at(1).attribute, QStringLiteral("c0"));
    EXPECT_EQ(columns.at(2).attribute, QStringLiteral("c2"));
    EXPECT_EQ(columns.at(3).attribute, QStringLiteral("c2_2"));
    EXPECT_FALSE(doc.select_node("//s:AttributeType[@name='c0' and @rs:name]"));
    EXPECT_EQ(rowValues(doc, columns, 0), (QStringList { "2024-05-06", "real c0", "3", "4" }));
}
