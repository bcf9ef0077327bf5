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
#include "AdoRowStore.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <pugixml.hpp>

#include <functional>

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

QString xmlValue(int t, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        if (t == adDBDate)
            return v.toDateTime().date().toString(Qt::ISODate);
        {
            const QDateTime dt = v.toDateTime();
            QString s = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            if (dt.time().msec())
                s += QStringLiteral(".%1").arg(dt.time().msec() * 1000000, 9, 10, QLatin1Char('0'));
            return s;
        }
    case QMetaType::QDate:
        if (t == adDBTimeStamp || t == adDate)
            return v.toDate().toString(Qt::ISODate) + QStringLiteral("T00:00:00");
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toHex());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Float:
        return QString::number(double(v.toFloat()), 'g', 9);
    default:
        return v.toString();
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
        const XmlType xt = xmlType(f.Type());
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
    auto writeRow = [&](const std::function<QVariant(int)> &valueAt) {
        pugi::xml_node row = data.append_child("z:row");
        QByteArray escapedNames;
        for (int i = 0; i < m_fields.Count(); ++i) {
            const QVariant v = valueAt(i);
            // NULL (and a value that could not be read) is written by leaving the attribute out.
            if (!v.isValid() || omb::isDbNull(v) || isUndeliverable(v))
                continue;
            bool escaped = false;
            const QByteArray text = xmlText(xmlValue(m_fields.Item(i).Type(), v), &escaped);
            row.append_attribute(attrNames[i].constData()).set_value(text.constData(), size_t(text.size()));
            if (escaped)
                escapedNames += (escapedNames.isEmpty() ? "" : " ") + attrNames[i];
        }
        if (!escapedNames.isEmpty()) {
            row.append_attribute("omb:escaped").set_value(escapedNames.constData(), size_t(escapedNames.size()));
            anyEscaped = true;
        }
    };
    if (m_server) {
        while (!Eof()) {
            writeRow([&](int i) { return m_server->value(m_pos, i); });
            MoveNext();
        }
    } else {
        for (const QList<QVariant> &r : m_store->rows)
            writeRow([&](int i) { return r.value(i); });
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
