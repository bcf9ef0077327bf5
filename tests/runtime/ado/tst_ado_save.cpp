// Recordsets whose column names clash as XML attribute names, saved in the
// persisted XML format: two columns of one name (a join, "a AS x, b AS x"), a
// name that is no XML name next to a column whose real name is the one made up
// for it. Every file must be read by a strict XML reader, and each column found
// again under its own attribute with its original name.
#include "SavedDeclarations.h"
#include "SqliteOdbcTest.h"
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <cmath>
#include <iterator>
#include <limits>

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

// Every kind of value SQLite gives a column, saved: each value fits every
// attribute of its column's declaration (type, maxLength, fixed length,
// precision, scale), as a reader that honours them would take it; a column
// whose values its type cannot read is declared a string column as long as
// its longest value, without the number's fixed length.
TEST_F(AdoSaveTest, EveryValueFromSqliteFitsItsColumnsDeclaration)
{
    const QList<SavedValueKind> kinds {
        { "INTEGER 1", "INTEGER", "1", "" },
        { "INTEGER int64 max", "INTEGER", "9223372036854775807", "" },
        { "INTEGER int64 min", "INTEGER", "-9223372036854775808", "" },
        { "INTEGER holding text", "INTEGER", "'abc'", "string" },
        { "INTEGER holding 1.5", "INTEGER", "1.5", "" },
        { "SMALLINT holding 100000", "SMALLINT", "100000", "" },
        { "TINYINT holding 1000", "TINYINT", "1000", "" },
        { "NUMERIC 2^53+1", "NUMERIC", "9007199254740993", "string" },
        { "NUMERIC int64 min", "NUMERIC", "-9223372036854775808", "string" },
        { "NUMERIC holding a blob", "NUMERIC", "x'00ff'", "string" },
        { "NUMERIC(5,2) 123456.789", "NUMERIC(5,2)", "123456.789", "" },
        { "NUMERIC(20,0) int64 max", "NUMERIC(20,0)", "9223372036854775807", "" },
        { "DECIMAL(10,2) 2^53+1", "DECIMAL(10,2)", "9007199254740993", "" },
        { "DECIMAL(10,2) 12.345", "DECIMAL(10,2)", "12.345", "" },
        { "DOUBLE 0.1", "DOUBLE", "0.1", "float" },
        { "DOUBLE 1e16", "DOUBLE", "1e16", "" },
        { "DOUBLE -Infinity", "DOUBLE", "-9e999", "" },
        { "DOUBLE subnormal", "DOUBLE", "4.9e-324", "" },
        { "DOUBLE holding 36 characters", "DOUBLE", "'abcdefghijklmnopqrstuvwxyz0123456789'", "string" },
        { "REAL 1e300", "REAL", "1e300", "" },
        { "VARCHAR(3) holding 10 characters", "VARCHAR(3)", "'abcdefghij'", "string" },
        { "VARCHAR(3) 3 characters past 16 bits", "VARCHAR(3)", "'\xF0\x9D\x84\x9E\xC3\xA9\xE2\x82\xAC'", "string" },
        { "CHAR(2) holding 5 characters", "CHAR(2)", "'abcde'", "string" },
        { "CHAR(5) holding 2 characters", "CHAR(5)", "'ab'", "string" },
        { "TEXT", "TEXT", "'text'", "" },
        { "TEXT holding a blob", "TEXT", "x'00ff41'", "" },
        { "BLOB", "BLOB", "x'00ff41'", "" },
        { "BLOB holding text", "BLOB", "'text'", "" },
        { "DATE", "DATE", "'2024-02-29'", "" },
        { "TIME with milliseconds", "TIME", "'12:34:56.789'", "" },
        { "TIMESTAMP with microseconds", "TIMESTAMP", "'2024-02-29 23:59:59.123456'", "" },
        { "BOOLEAN", "BOOLEAN", "1", "" },
    };
    auto c = open();
    savedDeclarations::expectEveryValueFitsItsDeclaration(
        c, kinds, m_dir.path(), [](const QString &table, const QString &type) {
            return QStringLiteral("create table %1 (v %2)").arg(table, type);
        });
}

// Fields whose measures (size, precision, scale) lie at and past the ends of
// what a declaration holds, as a program or a driver may set them: the saved
// file declares each measure within its range, so the recordset opens again,
// with the values it was saved with.
TEST_F(AdoSaveTest, EveryMeasureIsDeclaredWithinItsRange)
{
    constexpr int intMax = std::numeric_limits<int>::max();
    const struct
    {
        const char *name;
        int type;
        long definedSize;
        int precision; // -2: as Append sets it
        int scale;
        QVariant value;
    } fields[] = {
        { "numericAtMax", adNumeric, 19, intMax, intMax, QStringLiteral("12.5") },
        { "numericPast", adNumeric, 19, 32768, 32768, QStringLiteral("12.5") },
        { "numericAtEnd", adNumeric, 19, 32767, 32767, QStringLiteral("12.5") },
        { "numericBelow", adNumeric, 19, -5, -5, QStringLiteral("-12.5") },
        { "decimalWide", adDecimal, 19, 40, 2, QStringLiteral("1.5") },
        { "timestampAtMax", adDBTimeStamp, 16, intMax, intMax, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123)) },
        { "integerAtMax", adInteger, 4, intMax, intMax, 7 },
        { "textPast", adVarChar, (1L << 40), -2, -2, QStringLiteral("abc") },
        { "textAtMax", adVarWChar, 2147483647L, -2, -2, QStringLiteral("abc") },
        { "textBelow", adVarChar, -5, -2, -2, QStringLiteral("abc") },
        { "binaryPast", adVarBinary, (1L << 33), -2, -2, QByteArray("\x00\xff", 2) },
    };
    auto rs = AdoRecordset::create();
    QStringList names;
    QList<QVariant> values;
    for (const auto &f : fields) {
        rs->Fields().Append(QString::fromLatin1(f.name), f.type, f.definedSize, adFldIsNullable);
        if (f.precision != -2)
            rs->Fields().Item(QString::fromLatin1(f.name)).setPrecision(f.precision);
        if (f.scale != -2)
            rs->Fields().Item(QString::fromLatin1(f.name)).setNumericScale(f.scale);
        names << QString::fromLatin1(f.name);
        values << f.value;
    }
    rs->Open();
    rs->AddNew(names, values);
    const QString file = save(rs, "measures.xml");

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(file).constData()));
    for (const auto &f : fields) {
        const QString path = QStringLiteral("/xml/s:Schema/s:ElementType/s:AttributeType[@name='%1']/s:datatype")
                                 .arg(QLatin1String(f.name));
        const pugi::xml_node datatype = doc.select_node(path.toUtf8().constData()).node();
        ASSERT_TRUE(datatype) << f.name;
        EXPECT_EQ(savedDeclarations::measureOutOfRange(datatype), QString()) << f.name;
    }
    auto back = AdoRecordset::create();
    ASSERT_NO_THROW(back->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile));
    ASSERT_FALSE(back->Eof());
    for (const auto &f : fields) {
        const QVariant saved = back->Fields().Item(QString::fromLatin1(f.name)).Value();
        if (f.value.typeId() == QMetaType::QByteArray)
            EXPECT_EQ(saved.toByteArray(), f.value.toByteArray()) << f.name;
        else
            EXPECT_EQ(saved.toString(), rs->Fields().Item(QString::fromLatin1(f.name)).Value().toString()) << f.name;
    }
}

// A currency given to a recordset, as text or as a number, is saved as a
// currency with every digit it holds, and reads back as the same value: the
// largest and smallest currencies among them, which no double holds.
TEST_F(AdoSaveTest, ACurrencyIsSavedExactlyAsACurrency)
{
    const struct
    {
        QVariant given;
        const char *saved;
    } cases[] = {
        { QStringLiteral("922337203685477.5807"), "922337203685477.5807" },
        { QStringLiteral("-922337203685477.5808"), "-922337203685477.5808" },
        { QStringLiteral(" 123456789012.3456 "), "123456789012.3456" },
        { QStringLiteral("1.25"), "1.25" },
        { 2.5, "2.5" },
        { -0.0, "-0" },
    };
    auto rs = AdoRecordset::create();
    rs->Fields().Append(QStringLiteral("C"), adCurrency, 8, adFldIsNullable);
    rs->Open();
    for (const auto &c : cases)
        rs->AddNew({ QStringLiteral("C") }, { c.given });
    const QString file = save(rs, "currency.xml");
    pugi::xml_document doc;
    const QList<SavedColumn> columns = savedColumns(file, doc);
    const pugi::xml_node type = doc.select_node("/xml/s:Schema/s:ElementType/s:AttributeType/s:datatype").node();
    EXPECT_STREQ(type.attribute("dt:type").value(), "i8");
    EXPECT_STREQ(type.attribute("rs:dbtype").value(), "currency");
    auto back = AdoRecordset::create();
    back->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
    EXPECT_EQ(back->Fields().Item(0).Type(), adCurrency);
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].saved);
        EXPECT_EQ(rowValues(doc, columns, row), QStringList { QString::fromLatin1(cases[row].saved) });
        ASSERT_FALSE(back->Eof());
        const QVariant v = back->Fields().Item(0).Value();
        EXPECT_EQ(v.typeId() == QMetaType::Double ? QString::fromLatin1(cases[row].saved) : v.toString(),
            QString::fromLatin1(cases[row].saved));
        if (v.typeId() == QMetaType::Double) {
            EXPECT_EQ(v.toDouble(), QString::fromLatin1(cases[row].saved).toDouble());
            EXPECT_EQ(std::signbit(v.toDouble()), cases[row].saved[0] == '-');
        }
        back->MoveNext();
    }
}
