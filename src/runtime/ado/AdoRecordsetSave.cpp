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

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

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
    if (date.isValid() && (date.year() < 1 || date.year() > 9999)) {
        out = date.toString(Qt::ISODate) + u'T';
    } else if (date.isValid()) {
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
        return ValueText::doubleText(v.toDouble());
    case QMetaType::Float:
        return ValueText::singleText(v.toFloat());
    default:
        return xmlValue(t, v);
    }
}

// Whether a value is written: NULL is left out of its row.
bool written(const QVariant &v)
{
    return v.isValid() && !omb::isDbNull(v);
}

// The declaration of a column: its field's, widened to hold every value
// written under it. A column holding a value its declared type cannot read
// (SQLite keeps any value in any column), or not read back as it shows (an
// integer of more than fifteen digits in a float column), is declared a
// string column as long as its longest value, in which each value is written
// as the grid shows it (*asString).
AdoPersisted::Declaration columnDeclaration(
    const AdoField &f, const std::vector<QList<QVariant>> &rows, int column, bool *asString)
{
    const int type = f.Type();
    AdoPersisted::Declaration d
        = persistedDeclaration(type, f.DefinedSize(), f.Attributes(), f.Precision(), f.NumericScale());
    *asString = false;
    if (d.dtType != "string") {
        const int readAs = persistedFieldType(d);
        const bool binary = d.dtType == "bin.hex";
        const bool real = d.dtType == "float" || d.dtType == "r4";
        for (const QList<QVariant> &r : rows) {
            const QVariant v = r.value(column);
            if (!written(v))
                continue;
            if ((v.typeId() == QMetaType::QByteArray) != binary || (real && shownOtherwiseAsDouble(v))
                || !persistedHold(d, readAs, xmlValue(type, v))) {
                *asString = true;
                break;
            }
        }
        if (!*asString)
            return d;
        const bool isLong = d.isLong;
        d = AdoPersisted::Declaration {};
        d.isLong = isLong;
    }
    const int readAs = persistedFieldType(d);
    for (const QList<QVariant> &r : rows) {
        const QVariant v = r.value(column);
        if (written(v))
            persistedHold(d, readAs, *asString ? shownText(type, v) : xmlValue(type, v));
    }
    return d;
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
    // The name rule first (the writer's open applies it): a name it refuses is
    // refused for its own reason, not for a file another name's bytes lead to.
    SafeFileWriter writer(fileName);
    if (!writer.open())
        AdoOdbc::raise(AdoErrorCode::E_FAIL, writer.errorString(), QStringLiteral("ADODB.Recordset"));
    if (QFile::exists(fileName))
        exists();
    const QByteArray xml = persistedXml(persistFormat);
    // Put in place by a rename that refuses to replace: a file made under the
    // name since the look above is not written over.
    if (!writer.write(xml) || !writer.commitNew()) {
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

    // Every value first, with every digit of a time's fraction: each column
    // is declared to hold every value written under it.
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
    // A value the provider could not give has no form to be written in, and
    // left out it would read back as NULL: the file is not made.
    for (std::size_t r = 0; r < values.size(); ++r)
        for (int i = 0; i < columnCount; ++i)
            if (isUndeliverable(values[r].value(i)))
                AdoOdbc::raise(AdoErrorCode::DB_E_ERRORSOCCURRED,
                    QStringLiteral("Errors occurred: the provider could not deliver the value of field %1 in row "
                                   "%2, and the recordset is not saved.")
                        .arg(m_fields.Item(i).Name())
                        .arg(r + 1),
                    AdoOdbc::providerSource());
    QList<bool> asString(columnCount, false);
    std::vector<AdoPersisted::Declaration> declared;
    declared.reserve(size_t(columnCount));
    for (int i = 0; i < columnCount; ++i)
        declared.push_back(columnDeclaration(m_fields.Item(i), values, i, &asString[i]));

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
        const AdoPersisted::Declaration &d = declared[size_t(f.index())];
        dt.append_attribute("dt:type") = d.dtType.constData();
        if (!d.dbType.isEmpty())
            dt.append_attribute("rs:dbtype") = d.dbType.constData();
        dt.append_attribute("dt:maxLength") = qlonglong(d.maxLength);
        if (d.scale >= 0)
            dt.append_attribute("rs:scale") = d.scale;
        if (d.precision >= 0)
            dt.append_attribute("rs:precision") = d.precision;
        if (d.fixed)
            dt.append_attribute("rs:fixedlength") = "true";
        if (d.isLong)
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
            // NULL is written by leaving the attribute out.
            if (!written(v))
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
