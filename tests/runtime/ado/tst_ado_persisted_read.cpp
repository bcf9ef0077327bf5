// A saved recordset read back (AdoRecordset::Open with adCmdFile) takes only
// what each column's declared type holds: a value out of its type's form or
// range, longer than its column or of more digits, an escape that stands for no
// character, text that is no UTF-8, a field or value given twice refuse the
// file, naming the row, the field and the value. Each case is a real file.
#include "SavedDeclarations.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTime>

#include <cmath>

namespace {

// Head shared by every generated file: the XML root with the s, dt, rs, z and omb namespace
// prefixes, then the schema opened up to the row ElementType. The case attributes, the omb:escaped
// marker and the XPath in the last test all rely on these prefixes. It ends inside the
// ElementType, so savedFile must append the field declarations and then close the ElementType and
// the schema.
const char *const kHead = "<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" "
                          "xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\" "
                          "xmlns:rs=\"urn:schemas-microsoft-com:rowset\" xmlns:z=\"#RowsetSchema\" "
                          "xmlns:omb=\"urn:schemas-ombrix:escaped\">\n"
                          "<s:Schema id=\"RowsetSchema\"><s:ElementType name=\"row\" content=\"eltOnly\">\n";

// A file of the fields (name and s:datatype attributes) and the rows (z:row attributes).
QByteArray savedFile(const QList<QPair<QByteArray, QByteArray>> &fields, const QList<QByteArray> &rows)
{
    // Starting from the head keeps the order the reader sees fixed: every field declaration comes
    // before the rs:data section and its rows.
    QByteArray out = kHead;
    // rs:number counts from 1 in declaration order. Refusals about a declaration name the field by
    // this ordinal, so the second of two fields both named V is "field 2".
    int number = 0;
    // The datatype text is pasted in raw, so a case can add rs:dbtype, dt:maxLength, rs:precision
    // and so on after dt:type. Every field is declared nullable, which lets a row that leaves a
    // field out read it as DbNull.
    for (const auto &f : fields)
        out += "<s:AttributeType name=\"" + f.first + "\" rs:number=\"" + QByteArray::number(++number)
            + "\" rs:nullable=\"true\"><s:datatype " + f.second + " /></s:AttributeType>\n";
    // Closes the ElementType and the schema and opens the data section. With no fields the schema
    // is still well formed, which the "no field" case needs so that the refusal comes from the
    // declarations and not from the XML.
    out += "<s:extends type=\"rs:rowbase\" /></s:ElementType></s:Schema>\n<rs:data>\n";
    // Each row string is the whole attribute list of one z:row, pasted raw. An empty string gives
    // a row with every field NULL, and a string may repeat an attribute, which the "a value given
    // twice" case does.
    for (const QByteArray &r : rows)
        out += "<z:row " + r + " />\n";
    return out + "</rs:data>\n</xml>\n";
}

// One column V declared by datatype, with one row giving it value (an
// escaped value when escaped), and a first row giving it nothing.
QByteArray oneValue(const QByteArray &datatype, const QByteArray &value, bool escaped = false)
{
    // The empty first row makes the tested value land in row 2. That is why the refusal checks
    // look for "row 2" and the bounds test expects NULL before the value. When escaped is set,
    // omb:escaped names V, so the reader takes backslash sequences in its value as escapes.
    return savedFile({ { "V", datatype } },
        { "", "V=\"" + value + "\"" + (escaped ? QByteArray(" omb:escaped=\"V\"") : QByteArray()) });
}

// Outcome of one read: either the refusal text or the rows read. An empty refusal is what every
// test takes as success.
struct Read
{
    QString refusal; // the error's description, empty when the file was read
    // One list per row in file order, holding fieldExactValue for each field index in declaration
    // order.
    QList<QList<QVariant>> rows;
};

// Writes the bytes exactly as given, with no re-encoding, so the encoding cases reach the reader
// unchanged. It then reads every row and turns an OmbError into the refusal.
Read readBack(const QByteArray &bytes)
{
    // rs lives only inside the try block, while the directory lives until the function returns.
    // The file therefore exists for the whole read and is removed afterwards.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.xml"));
    QFile f(file);
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's fatal assertions can only be used in
    // functions that return void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    Read out;
    try {
        auto rs = AdoRecordset::create();
        // adCmdFile with no connection makes Open take the path as a saved file. A refusal may be
        // thrown here or from MoveNext on a later row, and the try block catches both.
        rs->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
        // Rows read before a refusal stay in out.rows. The tests only look at rows when the
        // refusal is empty.
        for (; !rs->Eof(); rs->MoveNext()) {
            QList<QVariant> row;
            for (int i = 0; i < rs->Fields().Count(); ++i)
                row << rs->fieldExactValue(i);
            out.rows << row;
        }
    } catch (const OmbError &e) {
        // The description is what every test searches for the row, field, value and reason.
        out.refusal = e.description();
        // An error with an empty description would otherwise look like a successful read, since
        // success is tested as an empty refusal. This placeholder keeps such errors visible as
        // failures.
        if (out.refusal.isEmpty())
            out.refusal = QStringLiteral("(an error without a description)");
    }
    return out;
}

// A value as its type and text, to compare apart from how QVariant compares.
std::string described(const QVariant &v)
{
    // The result is "type:text", so values that QVariant might treat as equal stay apart. For
    // example, int 5 gives "int:5" and qlonglong 5 gives "qlonglong:5", and the double 12 gives
    // "double:12" where the text would give "QString:12".
    QString text;
    // DbNull is tested first, so a null always reads as "NULL" whatever type it carries.
    if (omb::isDbNull(v))
        return "NULL";
    // AdoTimestamp is not among the switch's type ids, so it is matched by meta type first. A
    // time-of-day timestamp prints no date and no 'T', giving "timestamp:24:00:00", while a full
    // one gives "timestamp:2024-02-29T23:59:59.999999999".
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        const auto *t = static_cast<const AdoTimestamp *>(v.constData());
        // putIsoTime writes into this buffer and returns the end of what it wrote. The length
        // passed to fromLatin1 is that end minus the start, so no terminator is needed.
        char time[24];
        text = (t->isTimeOfDay() ? QString() : t->date.toString(Qt::ISODate) + u'T')
            + QString::fromLatin1(time, t->putIsoTime(time) - time);
        return "timestamp:" + text.toStdString();
    }
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        // Bytes are shown as lowercase hex. So the file's "00FFaa" compares as "00ffaa", and an
        // empty array gives "QByteArray:".
        text = QString::fromLatin1(v.toByteArray().toHex());
        break;
    case QMetaType::QDateTime:
        // ISODateWithMs always prints milliseconds, so midnight of year 1 shows as
        // "0001-01-01T00:00:00.000".
        text = v.toDateTime().toString(Qt::ISODateWithMs);
        break;
    case QMetaType::QTime:
        text = v.toTime().toString(Qt::ISODateWithMs);
        break;
    // NaN and negative zero are spelled out. Every other double is printed at 17 significant
    // digits, enough to tell any two doubles apart. That is how a currency read as a double shows
    // it: 1.2345 prints as 1.2344999999999999, unlike the text "1.2345".
    case QMetaType::Double:
        // QString::number shows -0 as 0.
        text = std::isnan(v.toDouble())                       ? QStringLiteral("nan")
            : v.toDouble() == 0 && std::signbit(v.toDouble()) ? QStringLiteral("-0")
                                                              : QString::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::Float:
        // A float is widened and printed at 9 significant digits, enough for any float. So
        // 3.4028234e38 prints as 3.40282347e+38 and -INF as -inf.
        text = QString::number(double(v.toFloat()), 'g', 9);
        break;
    default:
        // The remaining types use QVariant's own text: int and the 64-bit integers in decimal,
        // bool as true or false, QDate in ISO form, and QString as it stands.
        text = v.toString();
    }
    // typeName supplies the prefix the expected strings use, such as "int", "qlonglong",
    // "qulonglong", "QString" or "QDate".
    return std::string(v.typeName()) + ":" + text.toStdString();
}

// One value the declared type cannot hold: the datatype attributes, the raw value bytes, and
// whether the row marks the value as escaped.
struct Bad
{
    const char *datatype;
    const char *value;
    bool escaped = false;
};

} // namespace

// Every declared type with values it cannot hold: each refuses the file,
// naming the row, the field and the value.
TEST(AdoPersistedReadTest, EachDeclaredTypeRefusesAValueItCannotHold)
{
    const Bad cases[] = {
        { R"(dt:type="i1")", "128" },
        { R"(dt:type="i1")", "-129" },
        { R"(dt:type="i1")", "-1000" },
        { R"(dt:type="i1")", "1.5" },
        { R"(dt:type="i1")", "" },
        { R"(dt:type="i1")", " 1" },
        { R"(dt:type="ui1")", "1000" },
        { R"(dt:type="ui1")", "256" },
        { R"(dt:type="ui1")", "-1" },
        { R"(dt:type="i2")", "32768" },
        { R"(dt:type="i2")", "-32769" },
        { R"(dt:type="ui2")", "65536" },
        { R"(dt:type="int")", "2147483648" },
        { R"(dt:type="i4")", "-2147483649" },
        { R"(dt:type="ui4")", "4294967296" },
        { R"(dt:type="i8")", "9223372036854775808" },
        { R"(dt:type="i8")", "-9223372036854775809" },
        { R"(dt:type="ui8")", "18446744073709551616" },
        { R"(dt:type="ui8")", "-1" },
        { R"(dt:type="int")", "0x10" },
        { R"(dt:type="int")", "1e3" },
        { R"(dt:type="r4")", "3.5e38" },
        { R"(dt:type="r4")", "abc" },
        { R"(dt:type="float")", "1e999" },
        { R"(dt:type="float")", "inf" },
        { R"(dt:type="float")", "nan" },
        { R"(dt:type="float")", "1,5" },
        { R"(dt:type="float")", "" },
        { R"(dt:type="r8")", "0x1p3" },
        { R"(dt:type="i8" rs:dbtype="currency")", "1.23456" },
        { R"(dt:type="i8" rs:dbtype="currency")", "922337203685478" },
        { R"(dt:type="i8" rs:dbtype="currency")", "922337203685477.5808" },
        { R"(dt:type="i8" rs:dbtype="currency")", "-922337203685477.5809" },
        { R"(dt:type="i8" rs:dbtype="currency")", "99999999999999999999999" },
        { R"(dt:type="i8" rs:dbtype="currency")", "1e3" },
        { R"(dt:type="i8" rs:dbtype="currency")", "" },
        { R"(dt:type="i8" rs:dbtype="currency")", "-" },
        { R"(dt:type="i8" rs:dbtype="currency")", "." },
        { R"(dt:type="i8" rs:dbtype="currency")", "1.2.3" },
        { R"(dt:type="i8" rs:dbtype="currency")", "--1" },
        { R"(dt:type="i8" rs:dbtype="currency")", "\xD9\xA1" },
        { R"(dt:type="number" rs:dbtype="numeric")", "1e5" },
        { R"(dt:type="number")", "abc" },
        { R"(dt:type="number")", "." },
        { R"(dt:type="boolean")", "maybe" },
        { R"(dt:type="boolean")", "2" },
        { R"(dt:type="boolean")", "TRUE" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-01-01T25:00:00" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-01-01T23:59:60" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-01-01T23:60:00" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2023-02-29T00:00:00" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-01-01 12:00:00" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-01-01T12:00" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-01-01T12:00:00.1234567890123" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-01-01T24:00:00.000001" },
        { R"(dt:type="dateTime" rs:dbtype="variantdate")", "2024-01-01Tnoon" },
        { R"(dt:type="dateTime" rs:dbtype="filetime")", "12:00:00" },
        { R"(dt:type="date")", "2024-02-30" },
        { R"(dt:type="date")", "2024-01-01T00:00:00" },
        { R"(dt:type="date")", "24-01-01" },
        { R"(dt:type="time")", "24:00:01" },
        { R"(dt:type="time")", "24:00:00.5" },
        { R"(dt:type="time")", "12:60:00" },
        { R"(dt:type="time")", "12:00" },
        { R"(dt:type="time")", "2024-01-01T12:00:00" },
        { R"(dt:type="bin.hex")", "zz" },
        { R"(dt:type="bin.hex")", "abc" },
        { R"(dt:type="uuid")", "not-a-guid" },
        { R"(dt:type="uuid")", "{123}" },
        { R"(dt:type="string")", R"(a\ud800b)", true },
        { R"(dt:type="string")", R"(\udc00)", true },
        { R"(dt:type="string")", R"(\udc00\ud800)", true },
        { R"(dt:type="string")", R"(\u12)", true },
        { R"(dt:type="string")", R"(\uzzzz)", true },
        { R"(dt:type="string")", R"(a\x)", true },
        { R"(dt:type="string")", R"(a\)", true },
    };
    // Each case is written as its own file and read separately, so one refusal cannot mask
    // another.
    for (const Bad &c : cases) {
        // The value is decoded as UTF-8 so the quoted text searched for matches the refusal's own
        // text, including for the non-ASCII currency value.
        const QString value = QString::fromUtf8(c.value);
        // The trace shows the datatype and raw value of whichever case fails.
        SCOPED_TRACE(std::string(c.datatype) + " " + c.value);
        const Read r = readBack(oneValue(c.datatype, c.value, c.escaped));
        // Row 2 is the value row, because oneValue puts an empty row first.
        EXPECT_TRUE(r.refusal.contains(QLatin1String("row 2"))) << r.refusal.toStdString();
        EXPECT_TRUE(r.refusal.contains(QLatin1String("field V"))) << r.refusal.toStdString();
        // The value must appear inside double quotes. An empty value is therefore found as "" and
        // cannot match by accident anywhere else in the text.
        EXPECT_TRUE(r.refusal.contains(u'"' + value + u'"')) << r.refusal.toStdString();
    }
}

// Every declared type with the values at the ends of what it holds: each is
// read as the value of its field.
TEST(AdoPersistedReadTest, EachDeclaredTypeTakesTheValuesAtItsBounds)
{
    // Cases whose value must be read. expected is described() of row 2's value, so it fixes the
    // type read as well as the text. Across the cases, ui4 needs qlonglong and ui8 qulonglong. A
    // currency of up to fifteen digits, leading zeros not counted, comes back as a double. A
    // longer one comes back as text without its plus sign, leading zeros or trailing fraction
    // zeros: "+00100000000000.0000" becomes "100000000000".
    const struct
    {
        const char *datatype;
        const char *value;
        // The exact described() text expected, with NULL excluded since row 2 always carries a
        // value.
        std::string expected;
        bool escaped = false;
    } cases[] = {
        { R"(dt:type="i1")", "-128", "int:-128" },
        { R"(dt:type="i1")", "127", "int:127" },
        { R"(dt:type="i1")", "+5", "int:5" },
        { R"(dt:type="ui1")", "255", "int:255" },
        { R"(dt:type="ui1")", "0", "int:0" },
        { R"(dt:type="i2")", "-32768", "int:-32768" },
        { R"(dt:type="ui2")", "65535", "int:65535" },
        { R"(dt:type="int")", "-2147483648", "int:-2147483648" },
        { R"(dt:type="i4")", "2147483647", "int:2147483647" },
        { R"(dt:type="ui4")", "4294967295", "qlonglong:4294967295" },
        { R"(dt:type="i8")", "-9223372036854775808", "qlonglong:-9223372036854775808" },
        { R"(dt:type="i8")", "9223372036854775807", "qlonglong:9223372036854775807" },
        { R"(dt:type="ui8")", "18446744073709551615", "qulonglong:18446744073709551615" },
        { R"(dt:type="r4")", "3.4028234e38", "float:3.40282347e+38" },
        { R"(dt:type="r4")", "-INF", "float:-inf" },
        { R"(dt:type="float")", "1.7976931348623157e308", "double:1.7976931348623157e+308" },
        { R"(dt:type="float")", "4.9e-324", "double:4.9406564584124654e-324" },
        { R"(dt:type="float")", "INF", "double:inf" },
        { R"(dt:type="r8")", "NaN", "double:nan" },
        { R"(dt:type="float")", "+.5", "double:0.5" },
        // A currency past fifteen digits is held as its exact text: no double
        // shows it, and the largest ones are no currency as a double.
        { R"(dt:type="i8" rs:dbtype="currency")", "-922337203685477.5807", "QString:-922337203685477.5807" },
        { R"(dt:type="i8" rs:dbtype="currency")", "1.2345", "double:1.2344999999999999" },
        { R"(dt:type="i8" rs:dbtype="currency")", "922337203685477.5807", "QString:922337203685477.5807" },
        { R"(dt:type="i8" rs:dbtype="currency")", "-922337203685477.5808", "QString:-922337203685477.5808" },
        { R"(dt:type="i8" rs:dbtype="currency")", "9007199254740.9921", "QString:9007199254740.9921" },
        { R"(dt:type="i8" rs:dbtype="currency")", "+00100000000000.0000", "QString:100000000000" },
        { R"(dt:type="i8" rs:dbtype="currency")", "99999999999.9999", "double:99999999999.999893" },
        { R"(dt:type="i8" rs:dbtype="currency")", "+12.", "double:12" },
        { R"(dt:type="i8" rs:dbtype="currency")", "-.0625", "double:-0.0625" },
        { R"(dt:type="i8" rs:dbtype="currency")", "-0", "double:-0" },
        { R"(dt:type="i8" rs:dbtype="currency")", "-0.0000", "double:-0" },
        { R"(dt:type="i8" rs:dbtype="currency")", "+0", "double:0" },
        { R"(dt:type="i8" rs:dbtype="currency")", "525898626537604.3438", "QString:525898626537604.3438" },
        { R"(dt:type="i8" rs:dbtype="currency")", "-525898626537604.3438", "QString:-525898626537604.3438" },
        { R"(dt:type="i8" rs:dbtype="currency")", "900719925474.0995", "QString:900719925474.0995" },
        { R"(dt:type="i8" rs:dbtype="currency")", "-900719925474.0990", "QString:-900719925474.099" },
        { R"(dt:type="i8" rs:dbtype="currency")", "00000000000000000000000001.5", "double:1.5" },
        { R"(dt:type="number" rs:dbtype="numeric" rs:precision="5" rs:scale="2")", "999.99", "QString:999.99" },
        { R"(dt:type="number" rs:dbtype="numeric" rs:precision="5" rs:scale="2")", "-000999.9", "QString:-000999.9" },
        { R"(dt:type="number" rs:dbtype="decimal" rs:precision="5" rs:scale="2")", ".5", "QString:.5" },
        { R"(dt:type="number" rs:dbtype="numeric" rs:precision="28" rs:scale="6")", "1.123456", "QString:1.123456" },
        { R"(dt:type="boolean")", "True", "bool:true" },
        { R"(dt:type="boolean")", "false", "bool:false" },
        { R"(dt:type="boolean")", "1", "bool:true" },
        { R"(dt:type="boolean")", "0", "bool:false" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-02-29T23:59:59.999999999",
            "timestamp:2024-02-29T23:59:59.999999999" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "0001-01-01T00:00:00", "QDateTime:0001-01-01T00:00:00.000" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-01-01", "QDateTime:2024-01-01T00:00:00.000" },
        { R"(dt:type="dateTime" rs:dbtype="variantdate")", "9999-12-31T23:59:59", "QDateTime:9999-12-31T23:59:59.000" },
        { R"(dt:type="date")", "2024-02-29", "QDate:2024-02-29" },
        { R"(dt:type="time")", "23:59:59.999999", "timestamp:23:59:59.999999" },
        { R"(dt:type="time")", "00:00:00", "QTime:00:00:00.000" },
        // The host's end of the day, which XML Schema's time allows too, and
        // DB2's twelve digits of a second.
        { R"(dt:type="time")", "24:00:00", "timestamp:24:00:00" },
        { R"(dt:type="dateTime" rs:dbtype="timestamp")", "2024-02-29T23:59:59.123456789012",
            "timestamp:2024-02-29T23:59:59.123456789012" },
        { R"(dt:type="bin.hex")", "", "QByteArray:" },
        { R"(dt:type="bin.hex" dt:maxLength="3")", "00FFaa", "QByteArray:00ffaa" },
        { R"(dt:type="string" dt:maxLength="3")", "abc", "QString:abc" },
        // Three characters, four UTF-16 units.
        { R"(dt:type="string" dt:maxLength="3")", "\xF0\x9D\x84\x9E\xC3\xA9\xE2\x82\xAC",
            "QString:\xF0\x9D\x84\x9E\xC3\xA9\xE2\x82\xAC" },
        { R"(dt:type="string" rs:dbtype="str" dt:maxLength="5" rs:fixedlength="true")", "ab", "QString:ab" },
        { R"(dt:type="string" rs:dbtype="variant" dt:maxLength="16")", "longer than sixteen",
            "QString:longer than sixteen" },
        // Files saved before the declarations followed the values: sizes beyond
        // the declared ones come back whole.
        { R"(dt:type="number" rs:dbtype="numeric" rs:precision="5" rs:scale="2")", "1.234", "QString:1.234" },
        { R"(dt:type="number" rs:dbtype="numeric" rs:precision="5" rs:scale="2")", "1234.5", "QString:1234.5" },
        { R"(dt:type="number" rs:dbtype="decimal" rs:precision="5" rs:scale="2")", "-1234", "QString:-1234" },
        { R"(dt:type="number" rs:dbtype="numeric" rs:scale="6")", "1.1234567", "QString:1.1234567" },
        { R"(dt:type="bin.hex" dt:maxLength="2")", "aabbcc", "QByteArray:aabbcc" },
        { R"(dt:type="string" dt:maxLength="3")", "abcd", "QString:abcd" },
        { R"(dt:type="string" rs:dbtype="str" dt:maxLength="2" rs:fixedlength="true")", "abc", "QString:abc" },
        { R"(dt:type="uuid")", "{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}",
            "QString:{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}" },
        { R"(dt:type="uuid")", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "QString:a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11" },
        { R"(dt:type="string" dt:maxLength="2")", R"(\ud834\udd1e)", "QString:\xF0\x9D\x84\x9E", true },
        { R"(dt:type="string")", R"(\u0000\\u0041)", std::string("QString:") + '\0' + "\\u0041", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.datatype) + " " + c.value);
        const Read r = readBack(oneValue(c.datatype, c.value, c.escaped));
        // ASSERT stops the case here, so an unexpected refusal never leads to indexing rows that
        // were not read.
        ASSERT_EQ(r.refusal, QString());
        ASSERT_EQ(r.rows.size(), 2);
        // The empty first row must come back as NULL, not as an empty string or zero of the
        // declared type.
        EXPECT_EQ(described(r.rows[0][0]), "NULL");
        EXPECT_EQ(described(r.rows[1][0]), c.expected);
    }
}

// What the whole file says: its encoding, its fields, the attributes of its rows.
TEST(AdoPersistedReadTest, TheFileIsReadInItsEncodingWithEachFieldAndValueOnce)
{
    // The same one-field file as UTF-16 code units after the FF FE byte order mark, which marks
    // the bytes as little-endian. The only non-ASCII text in it is the two-byte UTF-8 value
    // written into V.
    const QByteArray utf16Text = [] {
        const QString xml = QString::fromUtf8(oneValue(R"(dt:type="string")", "\xC3\xA9"));
        QByteArray b("\xFF\xFE", 2);
        // Each QChar is two bytes, so the file's byte length is twice xml.size().
        b.append(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
        return b;
    }();
    // Cases that test the file as a whole: its encoding, its field names and its rows' attributes.
    // A case either names the parts of its refusal or lists row 2's values.
    const struct
    {
        const char *label;
        QByteArray file;
        QStringList refusal; // what the refusal names, empty when the file reads
        QStringList values; // the second row's values, when it reads
    } cases[] = {
        { "a value that is no UTF-8", oneValue(R"(dt:type="string")", "a\xFF"), { "row 2", "field V", "UTF-8" }, {} },
        { "an overlong UTF-8 form", oneValue(R"(dt:type="string")", "\xC0\xAF"), { "row 2", "field V", "UTF-8" }, {} },
        { "an encoded surrogate", oneValue(R"(dt:type="string")", "\xED\xA0\x80"), { "row 2", "field V", "UTF-8" },
            {} },
        { "a field name that is no UTF-8", savedFile({ { "V\xFF", R"(dt:type="string")" } }, {}),
            { "field 1", "UTF-8" }, {} },
        { "UTF-16 with its byte order mark", utf16Text, {}, { "\xC3\xA9" } },
        // Read fast, then checked: each of these passes the check or fails it.
        { "a value begun with a byte order mark, which it keeps",
            oneValue(R"(dt:type="string")",
                "\xEF\xBB\xBF"
                "a"),
            {}, { QStringView(u"\uFEFFa").toString() } },
        { "U+FFFD written as itself", oneValue(R"(dt:type="string")", "\xEF\xBF\xBD\xC3\xA9"), {},
            { "\xEF\xBF\xBD\xC3\xA9" } },
        { "a long text not ASCII, a byte that is no UTF-8 at its end",
            oneValue(R"(dt:type="string")", QByteArray("\xC3\xA9").repeated(500) + "\xFF"),
            { "row 2", "field V", "UTF-8" }, {} },
        { "ISO-8859-1 as its declaration says",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + oneValue(R"(dt:type="string")", "\xE9"), {},
            { "\xC3\xA9" } },
        { "two fields of one name",
            savedFile({ { "V", R"(dt:type="int")" }, { "V", R"(dt:type="string")" } }, { "V=\"1\"" }),
            { "field 2", "V" }, {} },
        { "a value given twice", savedFile({ { "V", R"(dt:type="int")" } }, { "V=\"1\"", "V=\"1\" V=\"2\"" }),
            { "row 2", "V" }, {} },
        // A line feed (a character reference: XML turns a literal one into a blank) ends no time or GUID.
        { "a time with a line feed after it", oneValue(R"(dt:type="time")", "12:00:00&#10;"),
            { "row 2", "field V", "no time" }, {} },
        { "a GUID with a line feed after it",
            oneValue(R"(dt:type="uuid")", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11&#10;"),
            { "row 2", "field V", "no uuid" }, {} },
        { "no field", savedFile({}, { "" }), { "declares no field" }, {} },
        { "a type not read", savedFile({ { "V", R"(dt:type="dateTime.tz")" } }, {}), { "field 1", "dateTime.tz" }, {} },
        { "values in another order than the fields",
            savedFile({ { "A", R"(dt:type="int")" }, { "B", R"(dt:type="string")" }, { "C", R"(dt:type="boolean")" } },
                { "", "C=\"true\" other=\"x\" A=\"7\"" }),
            {}, { "7", "<NULL>", "true" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const Read r = readBack(c.file);
        // Each part is checked on its own, so the failure message names the exact part that is
        // missing from the refusal.
        for (const QString &part : c.refusal)
            EXPECT_TRUE(r.refusal.contains(part)) << r.refusal.toStdString() << " names no " << part.toStdString();
        // Refused cases end after their parts are checked, and their rows are never looked at.
        if (!c.refusal.isEmpty())
            continue;
        // A readable case must have no refusal and both rows before row 2's values are compared.
        ASSERT_EQ(r.refusal, QString());
        ASSERT_EQ(r.rows.size(), 2);
        // Values are compared by toString, with NULL shown as "<NULL>". In the out-of-order case,
        // B is absent and reads as NULL, the undeclared attribute other is passed over without
        // refusal, and the values come back in field order "7", "<NULL>", "true".
        QStringList values;
        for (const QVariant &v : r.rows[1])
            values << (omb::isDbNull(v) ? QStringLiteral("<NULL>") : v.toString());
        EXPECT_EQ(values, c.values);
    }
}

// Each measure a declaration gives (maxLength, precision, scale) at the ends
// of its range and past them. A file declaring one past them, or one that is
// no integer, is refused, naming the field and the measure. Every other is
// read, saved again and read back with the same values, and the saved
// declaration gives each measure within its range.
TEST(AdoPersistedReadTest, DeclaredSizesAreReadWithinTheirRangeAndSavedBackReadable)
{
    // Each type prefix ends with a space so the case's measures can be appended straight after it.
    const char *const number = R"(dt:type="number" rs:dbtype="numeric" )";
    const char *const timestamp = R"(dt:type="dateTime" rs:dbtype="timestamp" )";
    const char *const text = R"(dt:type="string" )";
    // The reason a refusal must give when a declared precision or scale, or a value's digit count,
    // goes past what a number column holds.
    const char *const digits = "a number column holds at most 38 digits";
    const struct
    {
        // The fixed part of the declaration, to which measures is appended to make the datatype
        // attributes.
        const char *type;
        const char *measures;
        const char *value;
        // An empty string means the value itself is refused, so the refusal names "row 2, field V"
        // rather than the declaration.
        const char *refused; // the measure the refusal names, nullptr when the file reads
        const char *reason = nullptr; // the reason it gives, where the measure is past its type's
    } cases[] = {
        { number, R"(rs:precision="0" rs:scale="0")", "12.5", nullptr },
        { number, R"(rs:precision="38" rs:scale="2")", "12.5", nullptr },
        { number, R"(rs:precision="+5")", "12.5", nullptr },
        { number, R"(rs:precision="38" rs:scale="0")", "-99999999999999999999999999999999999999", nullptr },
        { number, R"(rs:precision="38" rs:scale="36")", "-9.999999999999999999999999999999999999", nullptr },
        { R"(dt:type="number" rs:dbtype="decimal" )", R"(rs:precision="38")", "-12", nullptr },
        // A number column holds at most 38 digits: one declaring more is
        // refused, not read as a number that would be saved back as text.
        { number, R"(rs:precision="39")", "12.5", "rs:precision", digits },
        { number, R"(rs:precision="39" rs:scale="2")", "12.5", "rs:precision", digits },
        { number, R"(rs:scale="39")", "12.5", "rs:scale", digits },
        { R"(dt:type="number" rs:dbtype="decimal" )", R"(rs:precision="39")", "12.5", "rs:precision", digits },
        { R"(dt:type="number" rs:dbtype="varnumeric" )", R"(rs:precision="40")", "12.5", "rs:precision", digits },
        { R"(dt:type="number" )", R"(rs:precision="32767" rs:scale="32767")", "12.5", "rs:precision", digits },
        // A value of more digits than that in a column declared within it is
        // refused too ("": the refusal names the row and field): read as a
        // number, it would be saved back as text.
        { number, R"(rs:precision="38")", "999999999999999999999999999999999999999", "", digits },
        { number, R"(rs:precision="38" rs:scale="0")", "-1234567890123456789012345678901234567890", "", digits },
        { number, R"(rs:precision="38" rs:scale="2")", "1.23456789012345678901234567890123456789", "", digits },
        { number, "", "999999999999999999999999999999999999999", "", digits },
        { number, R"(rs:precision="38")", "0000099999999999999999999999999999999999999", nullptr },
        { number, R"(rs:precision="32768")", "12.5", "rs:precision" },
        { number, R"(rs:scale="32768")", "12.5", "rs:scale" },
        { number, R"(rs:precision="2147483647" rs:scale="2147483647")", "12.5", "rs:precision" },
        { number, R"(rs:precision="10" rs:scale="2147483647")", "12.5", "rs:scale" },
        { number, R"(rs:precision="10" rs:scale="99999999999")", "12.5", "rs:scale" },
        { number, R"(rs:precision="-1")", "12.5", "rs:precision" },
        { number, R"(rs:precision="abc")", "12.5", "rs:precision" },
        { number, R"(rs:precision="")", "12.5", "rs:precision" },
        { number, R"(rs:scale="2.5")", "12.5", "rs:scale" },
        { timestamp, R"(rs:precision="32767" rs:scale="32767")", "2024-02-29T23:59:59.123456789", nullptr },
        { timestamp, R"(rs:precision="2147483647" rs:scale="9")", "2024-02-29T23:59:59.5", "rs:precision" },
        { timestamp, R"(rs:precision="29" rs:scale="-2147483648")", "2024-02-29T23:59:59.5", "rs:scale" },
        { text, R"(dt:maxLength="0")", "abc", nullptr },
        { text, R"(dt:maxLength="2147483647")", "abc", nullptr },
        { text, R"(dt:maxLength="2147483647" rs:fixedlength="true")", "abc", nullptr },
        { text, R"(dt:maxLength="2147483648")", "abc", "dt:maxLength" },
        { text, R"(dt:maxLength="99999999999999999999999")", "abc", "dt:maxLength" },
        { text, R"(dt:maxLength="-1")", "abc", "dt:maxLength" },
        { R"(dt:type="bin.hex" )", R"(dt:maxLength="2147483648")", "00ff", "dt:maxLength" },
        { R"(dt:type="int" )", R"(dt:maxLength="4" rs:precision="2147483647")", "7", "rs:precision" },
        // A currency's -0 keeps its sign through the save, and the largest
        // and smallest currencies their every digit, as currencies.
        { R"(dt:type="i8" rs:dbtype="currency" )", R"(dt:maxLength="8" rs:precision="19")", "-0", nullptr },
        { R"(dt:type="i8" rs:dbtype="currency" )", "", "922337203685477.5807", nullptr },
        { R"(dt:type="i8" rs:dbtype="currency" )", "", "-922337203685477.5808", nullptr },
        { R"(dt:type="i8" rs:dbtype="currency" )", "", "99999999999.9999", nullptr },
    };
    for (const auto &c : cases) {
        // For example, number plus rs:precision="39" gives dt:type="number" rs:dbtype="numeric"
        // rs:precision="39" as V's datatype.
        const QByteArray datatype = QByteArray(c.type) + c.measures;
        SCOPED_TRACE(datatype.toStdString());
        // The first read decides the case. A refused file is only checked for its names, and a
        // read one goes on to be saved and read back.
        const Read first = readBack(oneValue(datatype, c.value));
        // A non-empty refused means the declaration is faulty, so the refusal names field 1 with
        // its name and the measure. An empty one means the value is, so the refusal names the row
        // and field together.
        if (c.refused) {
            const QStringList names = *c.refused
                ? QStringList { QStringLiteral("field 1 (V)"), QLatin1String(c.refused) }
                : QStringList { QStringLiteral("row 2, field V") };
            for (const QString &part : names)
                EXPECT_TRUE(first.refusal.contains(part)) << first.refusal.toStdString();
            // Only cases past the number column's digits give a reason. Precision 32768, for
            // instance, must name rs:precision but is not held to a reason text.
            if (c.reason) {
                EXPECT_TRUE(first.refusal.contains(QLatin1String(c.reason))) << first.refusal.toStdString();
            }
            continue;
        }
        ASSERT_EQ(first.refusal, QString());
        ASSERT_EQ(first.rows.size(), 2);

        // A second, separate read on a recordset kept alive, because readBack discards its
        // recordset and this one has to Save. Its directory holds both the read file and the saved
        // one.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("read.xml")),
                      saved = dir.filePath(QStringLiteral("saved.xml"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oneValue(datatype, c.value));
        f.close();
        auto rs = AdoRecordset::create();
        // The same bytes as the first read, so the saved file reflects exactly what the first read
        // accepted.
        rs->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile);
        // adPersistXML writes the same XML form that the reader takes, so the saved file can be
        // parsed below and read back through readBack.
        ASSERT_NO_THROW(rs->Save(saved, adPersistXML));

        pugi::xml_document doc;
        // The saved file is parsed with pugixml to check its declaration independently of the
        // recordset reader.
        ASSERT_TRUE(doc.load_file(QFile::encodeName(saved).constData()));
        const pugi::xml_node savedType
            = doc.select_node("/xml/s:Schema/s:ElementType/s:AttributeType/s:datatype").node();
        ASSERT_TRUE(savedType);
        // Every saved declaration must give its measures within range; the shared helper's empty
        // answer means it found none out of range.
        EXPECT_EQ(savedDeclarations::measureOutOfRange(savedType), QString());
        // Saved back with the type it was read as.
        pugi::xml_document read;
        // The read file is parsed from the same bytes as well, so its declared type can be
        // compared attribute by attribute with the saved one.
        const QByteArray readBytes = oneValue(datatype, c.value);
        ASSERT_TRUE(read.load_buffer(readBytes.constData(), size_t(readBytes.size())));
        const pugi::xml_node readType
            = read.select_node("/xml/s:Schema/s:ElementType/s:AttributeType/s:datatype").node();
        // pugixml's value() of an absent attribute is an empty string. A file without rs:dbtype
        // therefore matches only a saved one that also omits it.
        for (const char *attribute : { "dt:type", "rs:dbtype" })
            EXPECT_STREQ(savedType.attribute(attribute).value(), readType.attribute(attribute).value()) << attribute;
        QFile back(saved);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        // The saved file goes through the same path as any file read, so any refusal here means
        // the save wrote something the reader will not take.
        const Read again = readBack(back.readAll());
        ASSERT_EQ(again.refusal, QString());
        ASSERT_EQ(again.rows.size(), first.rows.size());
        // Both rows are compared through described(), which fixes type and text. A currency -0
        // must come back as "double:-0", and 922337203685477.5807 as the same QString text, not as
        // a rounded double.
        for (qsizetype i = 0; i < first.rows.size(); ++i)
            EXPECT_EQ(described(again.rows[i][0]), described(first.rows[i][0]));
    }
}
