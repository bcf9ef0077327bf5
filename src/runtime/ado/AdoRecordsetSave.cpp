// Recordset.Save in ADO's XML persistence format (the rowset schema with
// s:Schema / s:ElementType / s:AttributeType and rs:data / z:row).
//
// XML 1.0 cannot hold every character a value may have (NUL, the other C0
// controls but TAB, LF and CR, U+FFFE, U+FFFF, an unpaired surrogate); a strict
// reader rejects a whole file that has one, even as a character reference. A
// value holding such a character is written escaped: each of them as a
// backslash, "u" and its UTF-16 code unit in four hex digits, each backslash as
// two backslashes; the row then names the escaped attributes, separated by
// blanks, in its attribute omb:escaped (namespace "urn:schemas-ombrix:escaped").
// Values without them, and rows without such values, are written as ADO
// writes them.
#include "AdoOdbc.h"
#include "AdoPersisted.h"
#include "AdoRowStore.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoFieldBytes.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/ValueText.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

struct XmlType
{
    const char *dtType;
    const char *dbType; // rs:dbtype, or nullptr
};

XmlType xmlType(int t)
{
    switch (t) {
    case adTinyInt:
        return { "i1", nullptr };
    case adUnsignedTinyInt:
        return { "ui1", nullptr };
    case adSmallInt:
        return { "i2", nullptr };
    case adUnsignedSmallInt:
        return { "ui2", nullptr };
    case adInteger:
        return { "int", nullptr };
    case adUnsignedInt:
        return { "ui4", nullptr };
    case adBigInt:
        return { "i8", nullptr };
    case adUnsignedBigInt:
        return { "ui8", nullptr };
    case adSingle:
        return { "r4", nullptr };
    case adDouble:
        return { "float", nullptr };
    case adCurrency:
        return { "i8", "currency" };
    case adDecimal:
        return { "number", "decimal" };
    case adNumeric:
        return { "number", "numeric" };
    case adVarNumeric:
        return { "number", "varnumeric" };
    case adBoolean:
        return { "boolean", nullptr };
    case adDate:
        return { "dateTime", "variantdate" };
    case adDBDate:
        return { "date", nullptr };
    case adDBTime:
        return { "time", nullptr };
    case adDBTimeStamp:
        return { "dateTime", "timestamp" };
    case adFileTime:
    case adDBFileTime:
        return { "dateTime", "filetime" };
    case adGUID:
        return { "uuid", nullptr };
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return { "bin.hex", nullptr };
    case adChar:
    case adVarChar:
    case adLongVarChar:
        return { "string", "str" };
    case adVariant:
        return { "string", "variant" };
    default:
        return { "string", nullptr };
    }
}

bool isNumberType(const char *dtType)
{
    static const char *const numbers[]
        = { "i1", "ui1", "i2", "ui2", "int", "ui4", "i8", "ui8", "r4", "float", "number" };
    for (const char *n : numbers)
        if (std::strcmp(dtType, n) == 0)
            return true;
    return false;
}

// A double in the form XML's float type reads: the shortest digits that read
// back as it, and INF, -INF and NaN for the values that are no number.
QString xmlDouble(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, d);
    return QString::fromLatin1(b, r.ptr - b);
}

// "yyyy-mm-ddThh:mm:ss" and the fraction's digits as the grid shows them.
QString xmlMoment(const QDate &date, const char *time, qsizetype timeSize)
{
    QString out;
    if (date.isValid()) {
        char d[12];
        out = QString::fromLatin1(d, ValueText::putIsoDate(d, date.year(), date.month(), date.day()) - d);
        out += u'T';
    }
    return out + QLatin1String(time, timeSize);
}

QString xmlValue(int t, const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        // Every digit of the fraction its type has, as the grid shows it.
        const auto *ts = static_cast<const AdoTimestamp *>(v.constData());
        char time[24];
        return xmlMoment(ts->isTimeOfDay() ? QDate() : ts->date, time, ts->putIsoTime(time) - time);
    }
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        if (t == adDBDate)
            return v.toDateTime().date().toString(Qt::ISODate);
        const QDateTime dt = v.toDateTime();
        const QTime tm = dt.time();
        char time[24];
        return xmlMoment(
            dt.date(), time, ValueText::putIsoTimeMs(time, tm.hour(), tm.minute(), tm.second(), tm.msec()) - time);
    }
    case QMetaType::QDate:
        if (t == adDBTimeStamp || t == adDate)
            return v.toDate().toString(Qt::ISODate) + QStringLiteral("T00:00:00");
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: {
        const QTime tm = v.toTime();
        char time[24];
        return xmlMoment(
            QDate(), time, ValueText::putIsoTimeMs(time, tm.hour(), tm.minute(), tm.second(), tm.msec()) - time);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toHex());
    case QMetaType::Double:
        return xmlDouble(v.toDouble());
    case QMetaType::Float:
        return xmlDouble(double(v.toFloat()));
    case QMetaType::QString:
        // A fixed-width column's padding is no part of its values.
        return ValueText::unpadded(t, *static_cast<const QString *>(v.constData())).toString();
    default:
        return v.toString();
    }
}

// Whether the text is in the form the declared type reads (XML Schema's
// lexical forms): a value of another kind (SQLite keeps any value in any
// column) makes its column a string column.
bool fitsXmlType(const char *dtType, const QString &text)
{
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d+$)"));
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    static const QRegularExpression real(QStringLiteral(R"(^([+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?|[+-]?INF|NaN)$)"));
    static const QRegularExpression time(QStringLiteral(R"(^\d\d:\d\d:\d\d(\.\d{1,9})?$)"));
    static const QRegularExpression date(QStringLiteral(R"(^\d{4}-\d\d-\d\d$)"));
    static const QRegularExpression dateTime(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?$)"));
    static const QRegularExpression hex(QStringLiteral(R"(^([0-9a-fA-F]{2})*$)"));
    static const QRegularExpression truth(QStringLiteral(R"(^(True|False|true|false|0|1)$)"));
    const std::string type(dtType);
    const QRegularExpression *form = nullptr;
    if (type == "r4" || type == "float")
        form = &real;
    else if (type == "number")
        form = &decimal;
    else if (isNumberType(dtType))
        form = &integer;
    else if (type == "time")
        form = &time;
    else if (type == "date")
        form = &date;
    else if (type == "dateTime")
        form = &dateTime;
    else if (type == "bin.hex")
        form = &hex;
    else if (type == "boolean")
        form = &truth;
    return !form || form->match(text).hasMatch();
}

// Whether an integer in a float column, which reads each value back as a
// double, would then show otherwise than it does: one of more than fifteen
// digits (SQLite keeps a NUMERIC column's integers whole, though its driver
// describes the column as a double), rounded past 2^53 or shown as 1E+15.
bool shownOtherwiseAsDouble(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: {
        const qlonglong n = v.toLongLong();
        return ValueText::doubleText(double(n)) != QString::number(n);
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = v.toULongLong();
        return ValueText::doubleText(double(n)) != QString::number(n);
    }
    default:
        return false;
    }
}

// A value in a string column as the grid shows it: binary data in its
// hexadecimal, a double with its fifteen digits.
QString shownText(int t, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return omb::binaryHex(v.toByteArray());
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueText::doubleText(v.toDouble());
    default:
        return xmlValue(t, v);
    }
}

bool xmlCanHold(char16_t c, bool pairedSurrogate)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    if (QChar::isSurrogate(c))
        return pairedSurrogate;
    return true;
}

// The text as UTF-8 for an attribute; escaped (see the top of this file) when
// it holds a character XML cannot, and *escaped says so.
QByteArray xmlText(const QString &text, bool *escaped = nullptr)
{
    const qsizetype n = text.size();
    const auto paired = [&](qsizetype i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c))
            return i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode());
        return i > 0 && QChar::isLowSurrogate(c) && QChar::isHighSurrogate(text.at(i - 1).unicode());
    };
    bool clean = true;
    for (qsizetype i = 0; i < n && clean; ++i)
        clean = xmlCanHold(text.at(i).unicode(), paired(i));
    if (escaped)
        *escaped = !clean;
    if (clean)
        return text.toUtf8();
    QString out;
    out.reserve(n + 16);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (xmlCanHold(c, paired(i)))
            out += QChar(c);
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out.toUtf8();
}

void setText(pugi::xml_attribute attribute, const QString &text)
{
    const QByteArray bytes = xmlText(text);
    attribute.set_value(bytes.constData(), size_t(bytes.size()));
}

// pugixml's output collected in memory, for the safe writer.
class ByteWriter : public pugi::xml_writer
{
public:
    void write(const void *data, size_t size) override
    {
        bytes.append(static_cast<const char *>(data), qsizetype(size));
    }
    QByteArray bytes;
};

bool validXmlName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_.\-]*$)"));
    return re.match(name).hasMatch() && !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// One attribute name per column, as a row may carry no attribute twice. A column
// keeps its own name when that is an XML name no column before it took;
// otherwise it gets "c" and its index (ADO's form), with "_2", "_3"... added
// while that is the name of any column, so that no later column loses its own
// name to it. The original goes into rs:name.
QList<QByteArray> attributeNames(const QStringList &columns)
{
    QSet<QString> real;
    for (const QString &name : columns)
        if (validXmlName(name))
            real.insert(name);
    QSet<QString> taken;
    QList<QByteArray> out;
    out.reserve(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        QString name = columns.at(i);
        if (!validXmlName(name) || taken.contains(name)) {
            const QString generated = QStringLiteral("c%1").arg(i);
            name = generated;
            for (int k = 2; real.contains(name) || taken.contains(name); ++k)
                name = QStringLiteral("%1_%2").arg(generated).arg(k);
        }
        taken.insert(name);
        out << name.toUtf8();
    }
    return out;
}

void checkPersistFormat(int persistFormat)
{
    if (persistFormat != adPersistXML)
        AdoOdbc::raise(AdoErrorCode::adErrFeatureNotAvailable,
            QStringLiteral("Only the XML persistence format is written."), QStringLiteral("ADODB.Recordset"));
}

} // namespace

void AdoRecordset::Save(const QString &fileName, int persistFormat)
{
    checkOpen();
    checkPersistFormat(persistFormat);
    const auto exists = [&] {
        AdoOdbc::raise(static_cast<qint32>(0x80030050u), QStringLiteral("File already exists: %1").arg(fileName),
            QStringLiteral("ADODB.Recordset"));
    };
    if (QFile::exists(fileName))
        exists();
    const QByteArray xml = persistedXml(persistFormat);
    // Put in place by a rename that refuses to replace: a file made under the
    // name since the look above is not written over.
    SafeFileWriter writer(fileName);
    if (!writer.open() || !writer.write(xml) || !writer.commitNew()) {
        if (writer.targetExisted())
            exists();
        AdoOdbc::raise(AdoErrorCode::E_FAIL, writer.errorString(), QStringLiteral("ADODB.Recordset"));
    }
}

void AdoRecordset::Save(SafeFileWriter &writer, int persistFormat)
{
    checkOpen();
    const QByteArray xml = persistedXml(persistFormat);
    if (!writer.open() || !writer.write(xml))
        AdoOdbc::raise(AdoErrorCode::E_FAIL, writer.errorString(), QStringLiteral("ADODB.Recordset"));
}

QByteArray AdoRecordset::persistedXml(int persistFormat)
{
    checkPersistFormat(persistFormat);
    leaveEditMode();

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("xml");
    root.append_attribute("xmlns:s") = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
    root.append_attribute("xmlns:dt") = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
    root.append_attribute("xmlns:rs") = "urn:schemas-microsoft-com:rowset";
    root.append_attribute("xmlns:z") = "#RowsetSchema";
    pugi::xml_attribute escapeNamespace = root.append_attribute("xmlns:omb");
    pugi::xml_node schema = root.append_child("s:Schema");
    schema.append_attribute("id") = "RowsetSchema";
    pugi::xml_node element = schema.append_child("s:ElementType");
    element.append_attribute("name") = "row";
    element.append_attribute("content") = "eltOnly";
    const bool updatable = !m_server && m_lockType != adLockReadOnly;
    if (updatable)
        element.append_attribute("rs:updatable") = "true";

    QStringList columnNames;
    for (const AdoField &f : m_fields)
        columnNames << f.Name();
    const QList<QByteArray> attrNames = attributeNames(columnNames);

    // Every value first, with every digit of a time's fraction: a column
    // holding a value its declared type cannot read (SQLite keeps any value
    // in any column), or not read back as it shows (an integer of more than
    // fifteen digits in a float column), is declared a string column, in
    // which each value is written as the grid shows it.
    std::vector<QList<QVariant>> rows;
    if (m_server) {
        while (!Eof()) {
            QList<QVariant> row;
            for (int i = 0; i < m_fields.Count(); ++i) {
                AdoFieldBytes b;
                std::optional<AdoTimestamp> t;
                if (m_server->blockBytes(m_pos, i, b) && b.kind == AdoFieldBytes::Kind::Timestamp)
                    t = AdoTimestamp::fromBytes(b);
                row << (t ? QVariant::fromValue(*t) : m_server->value(m_pos, i));
            }
            rows.push_back(std::move(row));
            MoveNext();
        }
    }
    const std::vector<QList<QVariant>> &values = m_server ? rows : m_store->rows;
    const int columnCount = m_fields.Count();
    QList<bool> asString(columnCount, false);
    for (int i = 0; i < columnCount; ++i) {
        const int type = m_fields.Item(i).Type();
        const char *dtType = xmlType(type).dtType;
        if (std::strcmp(dtType, "string") == 0)
            continue;
        for (const QList<QVariant> &r : values) {
            const QVariant v = r.value(i);
            if (!v.isValid() || omb::isDbNull(v) || isUndeliverable(v))
                continue;
            const bool binary = v.typeId() == QMetaType::QByteArray;
            const bool real = std::strcmp(dtType, "float") == 0 || std::strcmp(dtType, "r4") == 0;
            if ((binary != (std::strcmp(dtType, "bin.hex") == 0)) || !fitsXmlType(dtType, xmlValue(type, v))
                || (real && shownOtherwiseAsDouble(v))) {
                asString[i] = true;
                break;
            }
        }
    }

    for (const AdoField &f : m_fields) {
        const QByteArray &name = attrNames.at(f.index());
        pugi::xml_node at = element.append_child("s:AttributeType");
        at.append_attribute("name") = name.constData();
        if (name != f.Name().toUtf8())
            setText(at.append_attribute("rs:name"), f.Name());
        at.append_attribute("rs:number") = f.index() + 1;
        if (f.Attributes() & adFldIsNullable)
            at.append_attribute("rs:nullable") = "true";
        if (f.Attributes() & adFldMayDefer)
            at.append_attribute("rs:maydefer") = "true";
        if (updatable || (f.Attributes() & (adFldUpdatable | adFldUnknownUpdatable)))
            at.append_attribute("rs:writeunknown") = "true";
        const QVariant baseColumn = f.Properties().value(QStringLiteral("BASECOLUMNNAME"));
        const QVariant baseTable = f.Properties().value(QStringLiteral("BASETABLENAME"));
        if (baseTable.isValid() && !omb::isDbNull(baseTable) && !baseTable.toString().isEmpty())
            setText(at.append_attribute("rs:basetable"), baseTable.toString());
        if (baseColumn.isValid() && !omb::isDbNull(baseColumn) && !baseColumn.toString().isEmpty())
            setText(at.append_attribute("rs:basecolumn"), baseColumn.toString());
        pugi::xml_node dt = at.append_child("s:datatype");
        const XmlType xt = asString[f.index()] ? XmlType { "string", nullptr } : xmlType(f.Type());
        dt.append_attribute("dt:type") = xt.dtType;
        if (xt.dbType)
            dt.append_attribute("rs:dbtype") = xt.dbType;
        dt.append_attribute("dt:maxLength") = qlonglong(f.DefinedSize());
        if (f.Type() == adNumeric || f.Type() == adDecimal || f.Type() == adVarNumeric || f.Type() == adDBTimeStamp)
            dt.append_attribute("rs:scale") = f.NumericScale() == 255 ? 0 : f.NumericScale();
        if (f.Precision() != 255 && f.Precision() > 0 && AdoTypes::fixedSize(f.Type()))
            dt.append_attribute("rs:precision") = f.Precision();
        if (AdoTypes::isFixedLength(f.Type()))
            dt.append_attribute("rs:fixedlength") = "true";
        if (AdoTypes::isLong(f.Type()) || (f.Attributes() & adFldLong))
            dt.append_attribute("rs:long") = "true";
        if (!(f.Attributes() & (adFldIsNullable | adFldMayBeNull)))
            dt.append_attribute("rs:maybenull") = "false";
    }
    element.append_child("s:extends").append_attribute("type") = "rs:rowbase";

    pugi::xml_node data = root.append_child("rs:data");
    bool anyEscaped = false;
    for (const QList<QVariant> &r : values) {
        pugi::xml_node row = data.append_child("z:row");
        QByteArray escapedNames;
        for (int i = 0; i < columnCount; ++i) {
            const QVariant v = r.value(i);
            // NULL (and a value that could not be read) is written by leaving the attribute out.
            if (!v.isValid() || omb::isDbNull(v) || isUndeliverable(v))
                continue;
            bool escaped = false;
            const QByteArray text = xmlText(
                asString[i] ? shownText(m_fields.Item(i).Type(), v) : xmlValue(m_fields.Item(i).Type(), v), &escaped);
            row.append_attribute(attrNames[i].constData()).set_value(text.constData(), size_t(text.size()));
            if (escaped)
                escapedNames += (escapedNames.isEmpty() ? "" : " ") + attrNames[i];
        }
        if (!escapedNames.isEmpty()) {
            row.append_attribute("omb:escaped").set_value(escapedNames.constData(), size_t(escapedNames.size()));
            anyEscaped = true;
        }
    }

    // The namespace is declared only where a row uses it: other files stay as ADO writes them.
    if (anyEscaped)
        escapeNamespace.set_value("urn:schemas-ombrix:escaped");
    else
        root.remove_attribute(escapeNamespace);

    ByteWriter out;
    doc.save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.bytes;
}

namespace {

// The field type a saved column declares: the reverse of xmlType().
int adoTypeOf(const std::string &dtType, const std::string &dbType, bool isLong, bool fixed)
{
    static const std::pair<const char *, int> plain[] = { { "i1", adTinyInt }, { "ui1", adUnsignedTinyInt },
        { "i2", adSmallInt }, { "ui2", adUnsignedSmallInt }, { "int", adInteger }, { "ui4", adUnsignedInt },
        { "ui8", adUnsignedBigInt }, { "r4", adSingle }, { "float", adDouble }, { "boolean", adBoolean },
        { "date", adDBDate }, { "time", adDBTime }, { "uuid", adGUID } };
    for (const auto &p : plain)
        if (dtType == p.first)
            return p.second;
    if (dtType == "i8")
        return dbType == "currency" ? adCurrency : adBigInt;
    if (dtType == "number")
        return dbType == "decimal" ? adDecimal : dbType == "varnumeric" ? adVarNumeric : adNumeric;
    if (dtType == "dateTime")
        return dbType == "variantdate" ? adDate : dbType == "filetime" ? adFileTime : adDBTimeStamp;
    if (dtType == "bin.hex")
        return isLong ? adLongVarBinary : fixed ? adBinary : adVarBinary;
    if (dbType == "variant")
        return adVariant;
    if (dbType == "str")
        return isLong ? adLongVarChar : fixed ? adChar : adVarChar;
    return isLong ? adLongVarWChar : fixed ? adWChar : adVarWChar;
}

// A value escaped for XML (see the top of this file) as it was.
QString unescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\' || i + 1 >= text.size()) {
            out += text.at(i);
            continue;
        }
        if (text.at(i + 1) == u'\\') {
            out += u'\\';
            ++i;
        } else if (text.at(i + 1) == u'u' && i + 5 < text.size()) {
            bool ok = false;
            const ushort c = text.mid(i + 2, 4).toUShort(&ok, 16);
            out += ok ? QChar(c) : text.at(i);
            i += ok ? 5 : 0;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

// A time of day, or a date and time, with the digits of the fraction the
// text gives: an AdoTimestamp where it has any, as the grid shows them.
std::optional<QVariant> momentValue(const QString &text, bool timeOfDay)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(?:(\d{4})-(\d\d)-(\d\d)T)?(\d\d):(\d\d):(\d\d)(?:\.(\d{1,9}))?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch() || timeOfDay != m.captured(1).isEmpty())
        return std::nullopt;
    AdoTimestamp t;
    if (!timeOfDay) {
        t.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!t.date.isValid())
            return std::nullopt;
    }
    t.hour = static_cast<unsigned char>(m.captured(4).toInt());
    t.minute = static_cast<unsigned char>(m.captured(5).toInt());
    t.second = static_cast<unsigned char>(m.captured(6).toInt());
    if (!QTime::isValid(t.hour, t.minute, t.second, 0))
        return std::nullopt;
    const QString fraction = m.captured(7);
    if (fraction.isEmpty())
        return t.value();
    t.nanoseconds = fraction.leftJustified(9, u'0').toUInt();
    t.digits = static_cast<signed char>(fraction.size());
    return QVariant::fromValue(t);
}

// The value of a saved attribute for its field, or an invalid QVariant for
// a text its type does not read.
QVariant savedValue(int type, const QString &text)
{
    switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adUnsignedSmallInt:
    case adInteger: {
        bool ok = false;
        const int n = text.toInt(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case adUnsignedInt:
    case adBigInt: {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case adUnsignedBigInt: {
        bool ok = false;
        const qulonglong n = text.toULongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case adSingle:
    case adDouble:
    case adCurrency: {
        double d = 0;
        if (text == u"INF")
            d = std::numeric_limits<double>::infinity();
        else if (text == u"-INF")
            d = -std::numeric_limits<double>::infinity();
        else if (text == u"NaN")
            d = std::numeric_limits<double>::quiet_NaN();
        else {
            const QByteArray b = text.toLatin1();
            const auto r = std::from_chars(b.constData(), b.constData() + b.size(), d);
            if (r.ec != std::errc() || r.ptr != b.constData() + b.size())
                return {};
        }
        return type == adSingle ? QVariant(float(d)) : QVariant(d);
    }
    case adBoolean:
        return QVariant(text == u"True" || text == u"true" || text == u"1");
    case adDBDate: {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case adDBTime:
        return momentValue(text, true).value_or(QVariant());
    case adDate:
    case adDBTimeStamp:
    case adFileTime:
    case adDBFileTime: {
        if (std::optional<QVariant> v = momentValue(text, false))
            return *v;
        // A date alone, as a timestamp column may hold it.
        const QDate d = QDate::fromString(text, Qt::ISODate);
        return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return QVariant(QByteArray::fromHex(text.toLatin1()));
    default:
        return QVariant(text);
    }
}

} // namespace

AdoPersisted readPersistedXml(const QString &fileName)
{
    AdoPersisted out;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        AdoOdbc::raise(AdoErrorCode::E_FAIL, QStringLiteral("%1 cannot be read: %2").arg(fileName, file.errorString()),
            QStringLiteral("ADODB.Recordset"));
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    const auto invalid = [&](const QString &why) {
        AdoOdbc::raise(AdoErrorCode::E_FAIL, QStringLiteral("%1 is not a saved recordset: %2").arg(fileName, why),
            QStringLiteral("ADODB.Recordset"));
    };
    if (!parsed)
        invalid(QString::fromUtf8(parsed.description()));
    const pugi::xml_node root = doc.child("xml");
    const pugi::xml_node element = root.child("s:Schema").child("s:ElementType");
    if (!element)
        invalid(QStringLiteral("it has no row schema"));
    QList<QByteArray> attrNames;
    for (pugi::xml_node at = element.child("s:AttributeType"); at; at = at.next_sibling("s:AttributeType")) {
        const pugi::xml_node dt = at.child("s:datatype");
        const std::string dtType = dt.attribute("dt:type").as_string("string");
        const std::string dbType = dt.attribute("rs:dbtype").as_string();
        const bool isLong = dt.attribute("rs:long").as_bool();
        const bool fixed = dt.attribute("rs:fixedlength").as_bool();
        const int type = adoTypeOf(dtType, dbType, isLong, fixed);
        long attributes = 0;
        if (at.attribute("rs:nullable").as_bool())
            attributes |= adFldIsNullable;
        if (dt.attribute("rs:maybenull").as_bool(true))
            attributes |= adFldMayBeNull;
        if (isLong)
            attributes |= adFldLong;
        if (fixed)
            attributes |= adFldFixed;
        if (at.attribute("rs:writeunknown").as_bool())
            attributes |= adFldUnknownUpdatable;
        const QByteArray name = at.attribute("name").as_string();
        const QString shownName = at.attribute("rs:name") ? QString::fromUtf8(at.attribute("rs:name").as_string())
                                                          : QString::fromUtf8(name);
        AdoPersisted::Field f { shownName, type, long(dt.attribute("dt:maxLength").as_llong(0)), attributes };
        if (dt.attribute("rs:precision"))
            f.precision = dt.attribute("rs:precision").as_int();
        if (dt.attribute("rs:scale"))
            f.scale = dt.attribute("rs:scale").as_int();
        out.fields << f;
        attrNames << name;
    }
    for (pugi::xml_node z = root.child("rs:data").child("z:row"); z; z = z.next_sibling("z:row")) {
        const QStringList escaped
            = QString::fromUtf8(z.attribute("omb:escaped").as_string()).split(u' ', Qt::SkipEmptyParts);
        QList<QVariant> row;
        row.reserve(attrNames.size());
        for (int i = 0; i < attrNames.size(); ++i) {
            const pugi::xml_attribute a = z.attribute(attrNames[i].constData());
            if (!a) {
                row << omb::dbNull();
                continue;
            }
            QString text = QString::fromUtf8(a.value());
            if (escaped.contains(QString::fromUtf8(attrNames[i])))
                text = unescaped(text);
            const QVariant v = savedValue(out.fields[i].type, text);
            if (!v.isValid())
                invalid(QStringLiteral("%1 is not a value of its column %2").arg(text, out.fields[i].name));
            row << v;
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}
