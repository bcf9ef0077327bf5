// Recordset.Save in ADO's XML persistence format (the rowset schema with
// s:Schema / s:ElementType / s:AttributeType and rs:data / z:row).
#include "AdoOdbc.h"
#include "AdoRowStore.h"
#include "AdoServerCursor.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include <pugixml.hpp>

#include <fstream>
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

bool validXmlName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_.\-]*$)"));
    return re.match(name).hasMatch() && !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

} // namespace

void AdoRecordset::Save(const QString &fileName, int persistFormat)
{
    checkOpen();
    if (persistFormat != adPersistXML)
        AdoOdbc::raise(AdoErrorCode::adErrFeatureNotAvailable,
            QStringLiteral("Only the XML persistence format is written."), QStringLiteral("ADODB.Recordset"));
    if (QFile::exists(fileName))
        AdoOdbc::raise(static_cast<qint32>(0x80030050u), QStringLiteral("File already exists: %1").arg(fileName),
            QStringLiteral("ADODB.Recordset"));
    leaveEditMode();

    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("xml");
    root.append_attribute("xmlns:s") = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
    root.append_attribute("xmlns:dt") = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
    root.append_attribute("xmlns:rs") = "urn:schemas-microsoft-com:rowset";
    root.append_attribute("xmlns:z") = "#RowsetSchema";
    pugi::xml_node schema = root.append_child("s:Schema");
    schema.append_attribute("id") = "RowsetSchema";
    pugi::xml_node element = schema.append_child("s:ElementType");
    element.append_attribute("name") = "row";
    element.append_attribute("content") = "eltOnly";
    const bool updatable = !m_server && m_lockType != adLockReadOnly;
    if (updatable)
        element.append_attribute("rs:updatable") = "true";

    QList<QByteArray> attrNames;
    for (const AdoField &f : m_fields) {
        const QByteArray name
            = validXmlName(f.Name()) ? f.Name().toUtf8() : QByteArray("c") + QByteArray::number(f.index());
        attrNames << name;
        pugi::xml_node at = element.append_child("s:AttributeType");
        at.append_attribute("name") = name.constData();
        if (name != f.Name().toUtf8())
            at.append_attribute("rs:name") = f.Name().toUtf8().constData();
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
            at.append_attribute("rs:basetable") = baseTable.toString().toUtf8().constData();
        if (baseColumn.isValid() && !omb::isDbNull(baseColumn) && !baseColumn.toString().isEmpty())
            at.append_attribute("rs:basecolumn") = baseColumn.toString().toUtf8().constData();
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
    auto writeRow = [&](const std::function<QVariant(int)> &valueAt) {
        pugi::xml_node row = data.append_child("z:row");
        for (int i = 0; i < m_fields.Count(); ++i) {
            const QVariant v = valueAt(i);
            // NULL (and a value that could not be read) is written by leaving the attribute out.
            if (!v.isValid() || omb::isDbNull(v) || isUndeliverable(v))
                continue;
            row.append_attribute(attrNames[i].constData()) = xmlValue(m_fields.Item(i).Type(), v).toUtf8().constData();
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

    std::ofstream out(QFile::encodeName(fileName).constData(), std::ios::binary);
    if (!out)
        AdoOdbc::raise(AdoErrorCode::E_FAIL, QStringLiteral("The file %1 cannot be written.").arg(fileName),
            QStringLiteral("ADODB.Recordset"));
    doc.save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    out.close();
    if (!out)
        AdoOdbc::raise(AdoErrorCode::E_FAIL, QStringLiteral("The file %1 cannot be written.").arg(fileName),
            QStringLiteral("ADODB.Recordset"));
}
