#pragma once
// Whether each value of a saved recordset fits its column's declaration: read
// with pugixml and checked here, apart from the program's own reader, against
// each attribute of the declaration a reader honours.
#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

// A kind of value: a column of an SQL type holding one value.
struct SavedValueKind
{
    const char *label;
    const char *sqlType;
    const char *literal; // as the INSERT gives it
    const char *dtType; // the type the column is declared, "" when any
};

namespace savedDeclarations {

// The declaration attributes a value is checked against.
inline const char *const kAttributes[] = { "dt:type", "dt:maxLength", "rs:fixedlength", "rs:precision", "rs:scale" };

inline bool matches(const char *pattern, const QString &text)
{
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(QLatin1String(pattern))).match(text).hasMatch();
}

// Whether the text is a value of the type: XML Schema's lexical form, and the
// range of an integer or a single.
inline bool ofType(const std::string &type, const std::string &dbType, const QString &text)
{
    struct Integer
    {
        const char *type;
        qint64 min;
        quint64 max;
    };
    static const Integer integers[] = { { "i1", -128, 127 }, { "ui1", 0, 255 }, { "i2", -32768, 32767 },
        { "ui2", 0, 65535 }, { "int", -2147483648LL, 2147483647ULL }, { "ui4", 0, 4294967295ULL },
        { "i8", std::numeric_limits<qint64>::min(), quint64(std::numeric_limits<qint64>::max()) },
        { "ui8", 0, std::numeric_limits<quint64>::max() } };
    if (type == "i8" && dbType == "currency")
        return matches(R"([+-]?(\d+(\.\d{0,4})?|\.\d{1,4}))", text) && std::abs(text.toDouble()) < 922337203685477.5808;
    for (const Integer &i : integers)
        if (type == i.type) {
            if (!matches(R"([+-]?\d+)", text))
                return false;
            bool ok = false;
            if (text.startsWith(u'-')) {
                const qint64 n = text.toLongLong(&ok);
                return ok && n >= i.min;
            }
            const quint64 n = text.mid(text.startsWith(u'+') ? 1 : 0).toULongLong(&ok);
            return ok && n <= i.max;
        }
    if (type == "r4" || type == "float") {
        if (text == u"INF" || text == u"-INF" || text == u"NaN")
            return true;
        if (!matches(R"([+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?)", text))
            return false;
        const double d = std::strtod(text.toLatin1().constData(), nullptr);
        return type == "r4" ? std::abs(d) <= 3.4028234663852886e38 : std::isfinite(d);
    }
    if (type == "number")
        return matches(R"([+-]?(\d+(\.\d*)?|\.\d+))", text);
    if (type == "boolean")
        return matches("True|False|true|false|0|1", text);
    if (type == "bin.hex")
        return matches("([0-9a-fA-F]{2})*", text);
    if (type == "uuid")
        return matches(R"(\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}?)", text);
    const QRegularExpression moment(
        QStringLiteral(R"(^(?:(\d{4})-(\d\d)-(\d\d))?(?:T?(\d\d):(\d\d):(\d\d)(\.\d{1,9})?)?$)"));
    const QRegularExpressionMatch m = moment.match(text);
    const bool hasDate = m.hasMatch() && !m.captured(1).isEmpty();
    const bool hasTime = m.hasMatch() && !m.captured(4).isEmpty();
    const bool dateOk
        = !hasDate || QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
    const bool timeOk
        = !hasTime || (m.captured(4).toInt() < 24 && m.captured(5).toInt() < 60 && m.captured(6).toInt() < 60);
    if (type == "date")
        return matches(R"(\d{4}-\d\d-\d\d)", text) && dateOk;
    if (type == "time")
        return matches(R"(\d\d:\d\d:\d\d(\.\d{1,9})?)", text) && timeOk;
    if (type == "dateTime")
        return matches(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?)", text) && dateOk && timeOk;
    return type == "string";
}

// Characters (not UTF-16 units) of a string, bytes of binary data; -1 for
// the types whose maxLength is their binary size.
inline long long lengthOf(const std::string &type, const std::string &dbType, const QString &text)
{
    if (type == "bin.hex")
        return text.size() / 2;
    if (type != "string" || dbType == "variant")
        return -1;
    return text.toUcs4().size();
}

// Digits before the point (leading zeros not counted) and after it, of a
// number; of a time's fraction after it, the digits of "hh:mm:ss" (with a date,
// "yyyy-mm-dd hh:mm:ss") and the point before.
inline void digitsOf(const std::string &type, const QString &text, int *width, int *decimals)
{
    const qsizetype point = text.indexOf(u'.');
    *decimals = point < 0 ? 0 : int(text.size() - point - 1);
    if (type != "dateTime" && type != "time") {
        QString before = text.left(point < 0 ? text.size() : point);
        before.remove(u'-').remove(u'+');
        while (before.startsWith(u'0'))
            before.remove(0, 1);
        *width = int(before.size());
    } else {
        *width = (type == "time" ? 8 : 19) + (*decimals ? 1 + *decimals : 0);
    }
}

// Why the value breaks the attribute of its declaration, or "" when it fits.
inline QString breaks(const char *attribute, const pugi::xml_node &datatype, const QString &value)
{
    const std::string type = datatype.attribute("dt:type").as_string("string");
    const std::string dbType = datatype.attribute("rs:dbtype").as_string();
    const std::string a(attribute);
    const pugi::xml_attribute declared = datatype.attribute(attribute);
    if (a == "dt:type")
        return ofType(type, dbType, value) ? QString() : QStringLiteral("no %1").arg(QString::fromStdString(type));
    const long long length = lengthOf(type, dbType, value);
    const long long maxLength = datatype.attribute("dt:maxLength").as_llong(-1);
    if (a == "dt:maxLength")
        return length >= 0 && length > maxLength ? QStringLiteral("%1 long, maxLength %2").arg(length).arg(maxLength)
                                                 : QString();
    if (a == "rs:fixedlength") {
        // Of a fixed length where its values are no longer than it (a reader pads the shorter).
        if (!declared.as_bool())
            return {};
        if (type == "string" && length > maxLength)
            return QStringLiteral("fixed length %1 under a value of %2").arg(maxLength).arg(length);
        return {};
    }
    if (!declared)
        return {};
    // The digits of a string or binary data are not counted: a precision or
    // scale there is one of the type the column had before its values made
    // it a string column. A float's precision is that of its binary form.
    if (type == "string" || type == "bin.hex")
        return QStringLiteral("declared on a %1 column").arg(QString::fromStdString(type));
    const bool integer = ofType(type, dbType, QStringLiteral("0")) && type != "number" && type != "r4"
        && type != "float" && type != "boolean" && dbType != "currency";
    if (type != "number" && type != "dateTime" && type != "time" && !(integer && a == "rs:precision"))
        return {};
    int width = 0, decimals = 0;
    digitsOf(type, value, &width, &decimals);
    if (a == "rs:scale")
        return decimals > declared.as_int()
            ? QStringLiteral("%1 decimals, scale %2").arg(decimals).arg(declared.as_int())
            : QString();
    const int room
        = type == "number" ? declared.as_int() - datatype.attribute("rs:scale").as_int(0) : declared.as_int();
    return width > room ? QStringLiteral("%1 digits where precision leaves %2").arg(width).arg(room) : QString();
}

// The range a reader takes each measure of a declaration in: an integer from 0
// to its maximum (a 32-bit long's for maxLength, a SQLSMALLINT's for the digits).
struct SavedMeasure
{
    const char *attribute;
    long long max;
};
inline const SavedMeasure kMeasures[]
    = { { "dt:maxLength", 2147483647LL }, { "rs:precision", 32767 }, { "rs:scale", 32767 } };

// Why a measure of the declaration is out of its range, or "" when every one
// it gives is within it.
inline QString measureOutOfRange(const pugi::xml_node &datatype)
{
    for (const SavedMeasure &m : kMeasures) {
        const pugi::xml_attribute a = datatype.attribute(m.attribute);
        if (!a)
            continue;
        const QString text = QString::fromUtf8(a.value());
        bool ok = matches(R"(\+?\d{1,12})", text);
        ok = ok && text.toLongLong() <= m.max;
        if (!ok)
            return QStringLiteral("%1=\"%2\"").arg(QLatin1String(m.attribute), text);
    }
    return {};
}

// Each kind saved from a one-column table through `connection` (created by
// `createTable`, which gives the SQL to make a table of the name and type
// with the column v), each of its values checked against each attribute of
// its column's declaration, and the file opened again. `column` is the name
// the database gives the column v: the file names the attribute so.
template <typename CreateTable>
void expectEveryValueFitsItsDeclaration(const AdoConnectionPtr &connection, const QList<SavedValueKind> &kinds,
    const QString &folder, CreateTable createTable, const char *column = "v")
{
    const std::string declaration
        = std::string("/xml/s:Schema/s:ElementType/s:AttributeType[@name='") + column + "']/s:datatype";
    int n = 0;
    for (const SavedValueKind &k : kinds) {
        SCOPED_TRACE(k.label);
        const QString table = QStringLiteral("decl%1").arg(++n);
        connection->Execute(createTable(table, QString::fromLatin1(k.sqlType)));
        connection->Execute(QStringLiteral("insert into %1 values (%2)").arg(table, QString::fromUtf8(k.literal)));
        const QString file = QDir(folder).filePath(table + QStringLiteral(".xml"));
        {
            auto rs = AdoRecordset::create();
            rs->setCursorLocation(adUseClient);
            rs->Open(QStringLiteral("select v from %1").arg(table), connection);
            rs->Save(file, adPersistXML);
        }
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(QFile::encodeName(file).constData()));
        const pugi::xml_node datatype = doc.select_node(declaration.c_str()).node();
        ASSERT_TRUE(datatype);
        if (*k.dtType) {
            EXPECT_STREQ(datatype.attribute("dt:type").value(), k.dtType);
        }
        const pugi::xml_attribute value = doc.select_node("/xml/rs:data/z:row").node().attribute(column);
        ASSERT_TRUE(value);
        EXPECT_EQ(measureOutOfRange(datatype), QString()) << k.label;
        for (const char *attribute : kAttributes)
            EXPECT_EQ(breaks(attribute, datatype, QString::fromUtf8(value.value())), QString())
                << k.label << " x " << attribute << ": " << value.value();
        auto back = AdoRecordset::create();
        EXPECT_NO_THROW(back->Open(file, nullptr, adOpenUnspecified, adLockUnspecified, adCmdFile));
    }
}

} // namespace savedDeclarations
