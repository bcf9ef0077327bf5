/*
 * Exercises a recordset that lives only in memory: fields are appended and then it is opened, rows
 * come from AddNew followed by field writes and Update, or from AddNew with lists of names and
 * values, and it is walked with the Move methods. Further tests cover the errors the definition
 * and value conversion raise, clones that share rows but keep their own position, the shape of
 * GetRows, the mapping from ODBC types, and XML persistence. The saved file is checked against a
 * golden copy and is also reopened with adCmdFile. described() turns each value into a
 * type-and-text string, so rows from before saving and after reopening compare as plain strings.
 */
#include "AdoTestHelpers.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <cmath>
#include <limits>

#include <sql.h>
#include <sqlext.h>

namespace {

// The bound-values recordset of the parameter dialog, as the windows build it.
AdoRecordsetPtr parameterSet()
{
    // The fields must be appended before Open, because appending to an open recordset raises
    // adErrObjectOpen. Of the five fields, only Value and ReturnVal are nullable.
    auto rs = AdoRecordset::create();
    rs->Fields().Append(QStringLiteral("ParmNum"), adSmallInt, 0, adFldUnspecified);
    rs->Fields().Append(QStringLiteral("Name"), adVariant, 0, adFldUnspecified);
    rs->Fields().Append(QStringLiteral("Type"), adInteger, 0, adFldUnspecified);
    rs->Fields().Append(QStringLiteral("Value"), adVariant, 0, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("ReturnVal"), adVariant, 0, adFldIsNullable);
    rs->Open();
    return rs;
}

} // namespace

TEST(AdoMemoryTest, AppendOpenAddNewUpdateAndWalk)
{
    auto rs = parameterSet();
    EXPECT_EQ(rs->State(), adStateOpen);
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), 0);
    for (int i = 0; i < 3; ++i) {
        rs->AddNew();
        EXPECT_FALSE(rs->Eof());
        rs->Fields().Item(QStringLiteral("ParmNum")).setValue(i);
        // Field lookup ignores case, so "name" finds the Name field.
        rs->Fields().Item(QStringLiteral("name")).setValue(QStringLiteral("P%1").arg(i));
        rs->Fields().Item(QStringLiteral("Type")).setValue(QStringLiteral("3")); // converted to the field's type
        // Row 1 gets NULL and rows 0 and 2 get 0.0 and 3.0, which the walk below checks.
        rs->Fields().Item(QStringLiteral("Value")).setValue(i == 1 ? omb::dbNull() : QVariant(i * 1.5));
        rs->Update();
    }
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->AbsolutePosition(), 3); // on the row just added
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Type")).Value().typeId(), QMetaType::Int);
    EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("ReturnVal")).Value())); // never set
    rs->MoveNext();
    EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("Value")).Value()));
    rs->MoveNext();
    // The third row was written with i = 2, so its Value is 2 * 1.5 = 3.0.
    EXPECT_DOUBLE_EQ(rs->Fields().Item(QStringLiteral("Value")).Value().toDouble(), 3.0);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // Moving again once past the last row has no record to leave from, and raises.
    EXPECT_EQ(errorNumberOf([&] { rs->MoveNext(); }), AdoErrorCode::adErrNoCurrentRecord);
    // MovePrevious from the end lands on the last row, whose ParmNum is 2.
    rs->MovePrevious();
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 2);
}

TEST(AdoMemoryTest, DefinitionErrorsAndTypeConversionErrors)
{
    auto rs = AdoRecordset::create();
    rs->Fields().Append(QStringLiteral("N"), adInteger);
    // Names are compared without case, so "n" collides with the existing "N".
    EXPECT_EQ(errorNumberOf([&] { rs->Fields().Append(QStringLiteral("n"), adInteger); }),
        AdoErrorCode::adErrObjectInCollection);
    EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(QStringLiteral("missing")); }), AdoErrorCode::adErrItemNotFound);
    // Field attributes such as precision can still change before Open; after Open the same call
    // raises, as checked below.
    rs->Fields().Item(0).setPrecision(9);
    rs->Open();
    EXPECT_EQ(
        errorNumberOf([&] { rs->Fields().Append(QStringLiteral("M"), adInteger); }), AdoErrorCode::adErrObjectOpen);
    EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(0).setPrecision(3); }), AdoErrorCode::adErrObjectOpen);
    // The recordset is open but holds no rows, so reading a value has no current record.
    EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(0).Value(); }), AdoErrorCode::adErrNoCurrentRecord);
    rs->AddNew();
    EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(0).setValue(QStringLiteral("abc")); }),
        AdoErrorCode::DB_E_ERRORSOCCURRED);
    // 1e12 is past the range of a 32-bit adInteger, so it fails just as the non-numeric text does.
    EXPECT_EQ(errorNumberOf([&] { rs->Fields().Item(0).setValue(1e12); }), AdoErrorCode::DB_E_ERRORSOCCURRED);
    // Text with blanks around a number still converts, and reads back as 42.
    rs->Fields().Item(0).setValue(QStringLiteral(" 42 "));
    rs->Update();
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 42);
    rs->Close();
    EXPECT_EQ(errorNumberOf([&] { rs->MoveFirst(); }), AdoErrorCode::adErrObjectClosed);
}

TEST(AdoMemoryTest, CloneSharesRowsButNotPosition)
{
    auto rs = parameterSet();
    // Each AddNew with lists adds a row and stays on it, which leaves the original at position 4
    // after the loop.
    for (int i = 0; i < 4; ++i)
        rs->AddNew({ QStringLiteral("ParmNum"), QStringLiteral("Value") }, { i, QStringLiteral("v%1").arg(i) });
    // The clone starts on the first row while the original keeps its own position.
    auto last = rs->Clone();
    EXPECT_EQ(last->AbsolutePosition(), 1);
    EXPECT_EQ(rs->AbsolutePosition(), 4);
    // the runner writes returned values into the clone; the rows are the same
    last->MoveFirst();
    for (int i = 0; !last->Eof(); ++i, last->MoveNext()) {
        // Writes ReturnVal values 0, 10, 20 and 30 through the clone, row by row.
        last->Fields().Item(QStringLiteral("ReturnVal")).setValue(i * 10);
        last->Update();
    }
    rs->MoveFirst();
    // From the first row, Move(2) reaches the third row, whose ReturnVal of 2 * 10 = 20 was
    // written through the clone.
    rs->Move(2);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("ReturnVal")).Value().toInt(), 20);
    EXPECT_EQ(last->RecordCount(), 4);
    // Deleting through the original shrinks the row count the clone sees from 4 to 3.
    rs->Delete();
    EXPECT_EQ(last->RecordCount(), 3);
}

TEST(AdoMemoryTest, GetRowsIsFieldMajorAndAdvances)
{
    auto rs = parameterSet();
    for (int i = 0; i < 5; ++i)
        rs->AddNew({ QStringLiteral("ParmNum") }, { i });
    rs->MoveFirst();
    // The result is field-major: one list for each of the 5 fields, each list holding 2 rows.
    // two[0][1] is the ParmNum of the second row, 1.
    auto two = rs->GetRows(2);
    ASSERT_EQ(two.size(), 5);
    ASSERT_EQ(two[0].size(), 2);
    EXPECT_EQ(two[0][1].toInt(), 1);
    // GetRows moves the cursor past the rows it read, here onto the third row.
    EXPECT_EQ(rs->Fields().Item(0).Value().toInt(), 2);
    // A count of -1 reads every remaining row, and the name list limits the result to that one
    // field: 1 list of 3 rows, ending at Eof.
    auto rest = rs->GetRows(-1, { QStringLiteral("ParmNum") });
    ASSERT_EQ(rest.size(), 1);
    EXPECT_EQ(rest[0].size(), 3);
    EXPECT_TRUE(rs->Eof());
    // At Eof there is no current row to start from, so GetRows raises.
    EXPECT_EQ(errorNumberOf([&] { rs->GetRows(); }), AdoErrorCode::adErrNoCurrentRecord);
}

TEST(AdoMemoryTest, TypeMapFollowsTheOdbcProvider)
{
    struct Case
    {
        int sql;
        bool isUnsigned;
        const char *typeName;
        int ado;
    };
    // The type name changes the result for some codes: a SQL_VARCHAR named bool maps to adBoolean.
    // The unsigned flag splits SQL_INTEGER into adInteger and adUnsignedInt.
    const Case cases[] = { { SQL_CHAR, false, "", adChar }, { SQL_VARCHAR, false, "", adVarChar },
        { SQL_VARCHAR, false, "bool", adBoolean }, { SQL_LONGVARCHAR, false, "", adLongVarChar },
        { SQL_WCHAR, false, "", adWChar }, { SQL_WVARCHAR, false, "", adVarWChar },
        { SQL_WLONGVARCHAR, false, "", adLongVarWChar }, { SQL_DECIMAL, false, "", adNumeric },
        { SQL_NUMERIC, false, "", adNumeric }, { SQL_SMALLINT, false, "", adSmallInt },
        { SQL_INTEGER, false, "", adInteger }, { SQL_INTEGER, true, "", adUnsignedInt },
        { SQL_BIGINT, false, "", adBigInt }, { SQL_TINYINT, false, "", adTinyInt }, { SQL_REAL, false, "", adSingle },
        { SQL_FLOAT, false, "float8", adDouble }, { SQL_DOUBLE, false, "", adDouble },
        { SQL_BIT, false, "", adBoolean }, { SQL_BINARY, false, "", adBinary },
        { SQL_VARBINARY, false, "", adVarBinary }, { SQL_LONGVARBINARY, false, "", adLongVarBinary },
        { SQL_TYPE_DATE, false, "", adDBDate }, { SQL_TYPE_TIME, false, "", adDBTime },
        { SQL_TYPE_TIMESTAMP, false, "", adDBTimeStamp }, { SQL_GUID, false, "", adGUID },
        { -150, false, "interval", adVarChar } };
    for (const Case &c : cases)
        EXPECT_EQ(AdoTypes::fromOdbc(c.sql, c.isUnsigned, QString::fromLatin1(c.typeName)), c.ado) << c.sql;
}

TEST(AdoMemoryTest, SaveWritesThePersistedXmlFormat)
{
    auto rs = AdoRecordset::create();
    rs->Fields().Append(QStringLiteral("ID"), adInteger, 4, adFldUnspecified);
    rs->Fields().Append(QStringLiteral("Name"), adVarChar, 20, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("Amount"), adNumeric, 19, adFldIsNullable | adFldMayBeNull);
    rs->Fields().Item(QStringLiteral("Amount")).setPrecision(11);
    rs->Fields().Item(QStringLiteral("Amount")).setNumericScale(2);
    rs->Fields().Append(QStringLiteral("When"), adDBTimeStamp, 16, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("Day"), adDBDate, 6, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("Ok"), adBoolean, 2, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("Bytes"), adVarBinary, 8, adFldIsNullable);
    rs->Fields().Append(QStringLiteral("Order Date"), adVarChar, 10, adFldIsNullable);
    rs->Open();
    rs->AddNew({ QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("When"),
                   QStringLiteral("Day"), QStringLiteral("Ok"), QStringLiteral("Bytes"), QStringLiteral("Order Date") },
        { 1, QStringLiteral("A & <b> 'q'"), QStringLiteral("123456789.25"),
            QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 250)), QDate(2024, 5, 6), true, QByteArray("\x00\xff", 2),
            QStringLiteral("x") });
    // The second row sets only ID and an empty Name, so every other field stays NULL. This is the
    // pair the checks below tell apart in the file.
    rs->AddNew({ QStringLiteral("ID"), QStringLiteral("Name") }, { 2, QString() });
    rs->MoveFirst();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.xml"));
    rs->Save(file, adPersistXML);
    // Saving does not move the cursor; it stays on the first row.
    EXPECT_EQ(rs->AbsolutePosition(), 1);

    const QString goldenPath = QStringLiteral(OMB_ADO_TEST_DATA "/saved-recordset.xml");
    if (qEnvironmentVariableIsSet("OMB_WRITE_GOLDEN")) { // regenerates the golden file after a deliberate change
        QFile::remove(goldenPath);
        QFile::copy(file, goldenPath);
    }
    QFile written(file), golden(goldenPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The whole text must match the golden file, so any change in formatting or attribute order
    // fails this check.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QString::fromUtf8(golden.readAll()));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(file).constData()));
    const auto rows = doc.select_nodes("/xml/rs:data/z:row");
    ASSERT_EQ(rows.size(), 2u);
    // pugixml returns the attribute unescaped, so the ampersand, angle brackets and quotes come
    // back as they were given.
    EXPECT_STREQ(rows[0].node().attribute("Name").value(), "A & <b> 'q'");
    EXPECT_STREQ(rows[0].node().attribute("Amount").value(), "123456789.25");
    // An empty text is written, a NULL is left out.
    EXPECT_FALSE(rows[1].node().attribute("Name").empty());
    EXPECT_TRUE(rows[1].node().attribute("Amount").empty());
    // A name that is no XML name is written under a generated one with rs:name.
    EXPECT_TRUE(doc.select_node("//s:AttributeType[@rs:name='Order Date']"));
}

namespace {

// A value's type and text, for comparing values of any kind (NaN included).
std::string described(const QVariant &v)
{
    if (omb::isDbNull(v))
        return "NULL";
    QString text;
    // 17 significant digits are enough to tell any two doubles apart. Comparing text also lets a
    // NaN equal a NaN, which comparing the values would not.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        text = QString::number(v.toDouble(), 'g', 17);
    else if (v.typeId() == QMetaType::QByteArray)
        text = QString::fromLatin1(v.toByteArray().toHex());
    else if (v.typeId() == QMetaType::QDateTime)
        text = v.toDateTime().toString(Qt::ISODateWithMs);
    else if (v.typeId() == QMetaType::QTime)
        text = v.toTime().toString(Qt::ISODateWithMs);
    else
        text = v.toString();
    // The type name prefix keeps, for example, an int 0 apart from a double 0; a variant without a
    // type name gets "?".
    return std::string(v.typeName() ? v.typeName() : "?") + ":" + text.toStdString();
}

} // namespace

// A saved recordset opened again (adCmdFile) has its fields and every value:
// the infinities, doubles in their shortest exact digits, times with their
// milliseconds, texts with characters XML cannot hold, NULL apart from an
// empty text.
TEST(AdoMemoryTest, ASavedRecordsetOpensWithTheSameValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Each column holds three values, one for each of the three rows, covering the extremes and
    // the NULL and empty cases named above.
    const struct
    {
        const char *name;
        int type;
        long size;
        QList<QVariant> values;
    } columns[] = {
        { "I", adInteger, 4, { 1, -2147483647, omb::dbNull() } },
        { "B", adBigInt, 8, { qlonglong(9223372036854775807LL), qlonglong(-9007199254740993LL), 0 } },
        { "D", adDouble, 8, { inf, -inf, 0.1 + 0.2 } },
        { "D2", adDouble, 8, { std::numeric_limits<double>::denorm_min(), 1e15, std::nan("") } },
        { "N", adNumeric, 19, { QStringLiteral("123456789012345678"), QStringLiteral("-0.01"), omb::dbNull() } },
        { "TS", adDBTimeStamp, 16,
            { QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123)), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                omb::dbNull() } },
        { "T", adDBTime, 6, { QTime(12, 34, 56, 789), QTime(0, 0), QTime(1, 2, 3) } },
        { "DT", adDBDate, 6, { QDate(2024, 2, 29), QDate(1, 1, 1), omb::dbNull() } },
        { "OK", adBoolean, 2, { true, false, omb::dbNull() } },
        { "BIN", adVarBinary, 8, { QByteArray("\x00\xff", 2), QByteArray(), omb::dbNull() } },
        { "S", adVarWChar, 40,
            { QStringLiteral("a") + QChar(1) + QStringLiteral(" \\u0041 <&>"), QString(QChar(0)) + QStringLiteral("x"),
                QString() } },
    };
    auto rs = AdoRecordset::create();
    QStringList names;
    for (const auto &c : columns) {
        // Every field is nullable, so NULL can be written into any column.
        rs->Fields().Append(QString::fromLatin1(c.name), c.type, c.size, adFldIsNullable | adFldMayBeNull);
        names << QString::fromLatin1(c.name);
    }
    rs->Open();
    for (int r = 0; r < 3; ++r) {
        QList<QVariant> row;
        for (const auto &c : columns)
            row << c.values[r];
        // Row r takes the r-th value of every column.
        rs->AddNew(names, row);
    }
    QList<QList<std::string>> before;
    // The values are captured as strings before saving, so they can be compared with what is read
    // back.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QList<std::string> row;
        for (int i = 0; i < rs->Fields().Count(); ++i)
            row << described(rs->Fields().Item(i).Value());
        before << row;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("values.xml"));
    rs->MoveFirst();
    rs->Save(file, adPersistXML);
    rs->Close();

    auto back = AdoRecordset::create();
    // With adCmdFile, the source is read as the path of a saved file.
    back->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
    ASSERT_EQ(back->Fields().Count(), int(std::size(columns)));
    for (int i = 0; i < back->Fields().Count(); ++i) {
        EXPECT_EQ(back->Fields().Item(i).Name(), names[i]);
        // The type must survive the file too, not only the values.
        EXPECT_EQ(back->Fields().Item(i).Type(), columns[i].type) << columns[i].name;
    }
    QList<QList<std::string>> after;
    // The reopened recordset starts on its first row, so the loop needs no MoveFirst.
    for (; !back->Eof(); back->MoveNext()) {
        QList<std::string> row;
        for (int i = 0; i < back->Fields().Count(); ++i)
            row << described(back->Fields().Item(i).Value());
        after << row;
    }
    EXPECT_EQ(after, before);
}

// A file saved before timestamps kept their own digits (milliseconds padded
// to nine digits) reads as the same values.
TEST(AdoMemoryTest, AFileSavedWithNineDigitFractionsReadsTheSame)
{
    auto rs = AdoRecordset::create();
    rs->Open(QStringLiteral(OMB_ADO_TEST_DATA "/saved-recordset-milliseconds.xml"), nullptr, adOpenUnspecified,
        adLockUnspecified, adCmdFile);
    // The checks below expect the same values as the rows written in the golden-file test, read
    // here from a file whose fractions are nine digits long.
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Order Date")).Value().toString(), QStringLiteral("x"));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Amount")).Value().toString(), QStringLiteral("123456789.25"));
    // The nine-digit fraction reads back as 250 milliseconds.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("When")).Value().toDateTime(),
        QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 250)));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Day")).Value().toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Ok")).Value().toBool(), true);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Bytes")).Value().toByteArray(), QByteArray("\x00\xff", 2));
    rs->MoveNext();
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("Name")).Value().toString(), QString());
    // The second row's empty Name is empty text, not NULL, while its Amount was left out and reads
    // as NULL.
    EXPECT_FALSE(omb::isDbNull(rs->Fields().Item(QStringLiteral("Name")).Value()));
    EXPECT_TRUE(omb::isDbNull(rs->Fields().Item(QStringLiteral("Amount")).Value()));
}
