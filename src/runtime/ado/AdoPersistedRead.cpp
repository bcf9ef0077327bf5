// Recordset.Open of a file saved by Recordset.Save (AdoRecordsetSave.cpp,
// whose top says how a value XML cannot hold is escaped): the fields each
// column declares and the rows, every value read only as its column's
// declared type holds it. Apart from the recordset so that a fuzz program
// compiles the reader alone.
#include "AdoPersisted.h"
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/SafeFileReader.h>

#include <QByteArray>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// A value escaped for XML (see the top of this file) as it was; nothing when
// an escape is malformed or leaves a surrogate without its pair.
std::optional<QString> unescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\') {
            out += text.at(i);
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == u'\\') {
            out += u'\\';
            ++i;
            continue;
        }
        if (!(i + 1 < text.size() && text.at(i + 1) == u'u' && hexDigits(text, i + 2, 4)))
            return std::nullopt;
        out += QChar(QStringView(text).mid(i + 2, 4).toUShort(nullptr, 16));
        i += 5;
    }
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    return out;
}

// Whether the bytes are ASCII: looked at 32 at a time, as a long text's are
// many; a text that is not ends the look within 32 bytes of its first other one.
bool ascii(const char *bytes, size_t size)
{
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, bytes + i, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & highBits)
            return false;
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word & highBits)
            return false;
    }
    for (; i < size; ++i)
        if (static_cast<unsigned char>(bytes[i]) & 0x80)
            return false;
    return true;
}

// The reader's refusal, as the recordset raises its errors.
[[noreturn]] void refuse(const QString &description)
{
    throw OmbError(AdoErrorCode::E_FAIL, QStringLiteral("ADODB.Recordset"), description);
}

// A value shown in a refusal: its start, where it is long.
QString quoted(const QString &text)
{
    constexpr qsizetype shown = 60;
    return u'"' + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text) + u'"';
}

} // namespace

AdoPersisted readPersistedXml(const QString &fileName)
{
    AdoPersisted out;
    const SafeFileReader file = SafeFileReader::read(fileName);
    if (!file.ok())
        refuse(QStringLiteral("%1 cannot be read: %2").arg(fileName, file.reason()));
    const QByteArray &bytes = file.bytes();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    const auto invalid
        = [&](const QString &why) { refuse(QStringLiteral("%1 is not a saved recordset: %2").arg(fileName, why)); };
    if (!parsed)
        invalid(QString::fromUtf8(parsed.description()));
    // pugixml gives every text in UTF-8, whatever the file's own encoding,
    // and passes bytes that are no UTF-8 through as they are: they are refused.
    // Qt's decoder puts U+FFFD for each of them, so only a text that holds one
    // (rare, and perhaps written so) is decoded again, checking every byte.
    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const auto text = [&](const char *value, const auto &where) {
        const qsizetype size = qsizetype(std::strlen(value));
        // ASCII, as nearly every value is, is its own UTF-8: taken as it is.
        if (ascii(value, size_t(size)))
            return QString::fromLatin1(value, size);
        QString decoded = QString::fromUtf8(value, size);
        // fromUtf8 drops a byte-order mark at the start: a value keeps it.
        const bool bom = size >= 3 && std::memcmp(value, "\xEF\xBB\xBF", 3) == 0;
        if (bom || decoded.contains(QChar::ReplacementCharacter)) {
            decoded = utf8(QByteArrayView(value, size));
            if (utf8.hasError())
                invalid(where() + QStringLiteral(": ") + quoted(decoded) + QStringLiteral(" is no UTF-8 text"));
        }
        return decoded;
    };
    const pugi::xml_node root = doc.child("xml");
    const pugi::xml_node element = root.child("s:Schema").child("s:ElementType");
    if (!element)
        invalid(QStringLiteral("it has no row schema"));
    std::vector<AdoPersisted::Declaration> declared;
    // Each field's attribute name to its position, looked up once for each
    // attribute of a row.
    std::unordered_map<std::string_view, int> position;
    size_t declaredCount = 0;
    for (pugi::xml_node at = element.child("s:AttributeType"); at; at = at.next_sibling("s:AttributeType"))
        ++declaredCount;
    declared.reserve(declaredCount);
    position.reserve(declaredCount);
    out.fields.reserve(qsizetype(declaredCount));
    for (pugi::xml_node at = element.child("s:AttributeType"); at; at = at.next_sibling("s:AttributeType")) {
        const int index = int(out.fields.size());
        const auto where = [&] { return QStringLiteral("field %1").arg(index + 1); };
        const char *name = at.attribute("name").value();
        const QString attrName = text(name, where);
        const QString shownName = at.attribute("rs:name") ? text(at.attribute("rs:name").value(), where) : attrName;
        if (!position.emplace(std::string_view(name), index).second)
            invalid(QStringLiteral("field %1 (%2) has the name of an earlier field").arg(index + 1).arg(attrName));
        const pugi::xml_node dt = at.child("s:datatype");
        AdoPersisted::Declaration d;
        d.dtType = dt.attribute("dt:type").as_string("string");
        d.dbType = dt.attribute("rs:dbtype").as_string();
        d.isLong = dt.attribute("rs:long").as_bool();
        d.fixed = dt.attribute("rs:fixedlength").as_bool();
        // Each measure within its range: what the reader and the writer add
        // up never overflows, and a recordset read holds none a save would
        // declare otherwise.
        const auto refuseMeasure = [&](PersistedMeasure m, const QString &why) {
            invalid(QStringLiteral("field %1 (%2) declares %3 %4: %5")
                        .arg(index + 1)
                        .arg(shownName, QString::fromLatin1(persistedMeasureName(m)),
                            quoted(text(dt.attribute(persistedMeasureName(m)).value(), where)), why));
        };
        const auto measure = [&](PersistedMeasure m) -> qint64 {
            const pugi::xml_attribute a = dt.attribute(persistedMeasureName(m));
            if (!a)
                return m == PersistedMeasure::MaxLength ? 0 : -1;
            QString why;
            const std::optional<qint64> v = persistedMeasure(m, a.value(), &why);
            if (!v)
                refuseMeasure(m, why);
            return v.value_or(0);
        };
        d.maxLength = measure(PersistedMeasure::MaxLength);
        d.precision = int(measure(PersistedMeasure::Precision));
        d.scale = int(measure(PersistedMeasure::Scale));
        const int type = persistedFieldType(d);
        if (!type)
            invalid(QStringLiteral("field %1 (%2) declares the type %3, which is not read")
                        .arg(index + 1)
                        .arg(shownName, QString::fromUtf8(d.dtType)));
        QString pastType;
        if (const std::optional<PersistedMeasure> m = persistedMeasurePastType(d, type, &pastType))
            refuseMeasure(*m, pastType);
        long attributes = 0;
        if (at.attribute("rs:nullable").as_bool())
            attributes |= adFldIsNullable;
        if (dt.attribute("rs:maybenull").as_bool(true))
            attributes |= adFldMayBeNull;
        if (d.isLong)
            attributes |= adFldLong;
        if (d.fixed)
            attributes |= adFldFixed;
        if (at.attribute("rs:writeunknown").as_bool())
            attributes |= adFldUnknownUpdatable;
        AdoPersisted::Field f { shownName, type, long(d.maxLength), attributes };
        if (d.precision >= 0)
            f.precision = d.precision;
        if (d.scale >= 0)
            f.scale = d.scale;
        out.fields << f;
        declared.push_back(d);
    }
    // A recordset opens only with a field (and Save saves only an open one).
    if (declared.empty())
        invalid(QStringLiteral("it declares no field"));
    const size_t columns = declared.size();
    std::vector<const char *> cells(columns);
    std::vector<char> escapedCell(columns);
    int rowNumber = 0;
    for (pugi::xml_node z = root.child("rs:data").child("z:row"); z; z = z.next_sibling("z:row")) {
        ++rowNumber;
        std::fill(cells.begin(), cells.end(), nullptr);
        std::fill(escapedCell.begin(), escapedCell.end(), 0);
        const char *escapedNames = nullptr;
        for (pugi::xml_attribute a = z.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name(a.name());
            if (name == "omb:escaped") {
                escapedNames = a.value();
                continue;
            }
            const auto p = position.find(name);
            if (p == position.end())
                continue;
            if (cells[size_t(p->second)])
                invalid(
                    QStringLiteral("row %1 gives the field %2 twice").arg(rowNumber).arg(out.fields[p->second].name));
            cells[size_t(p->second)] = a.value();
        }
        if (escapedNames) {
            for (const QByteArray &n : QByteArray(escapedNames).split(' ')) {
                const auto p = position.find(std::string_view(n.constData(), size_t(n.size())));
                if (p != position.end())
                    escapedCell[size_t(p->second)] = 1;
            }
        }
        QList<QVariant> row;
        row.reserve(qsizetype(columns));
        for (size_t i = 0; i < columns; ++i) {
            if (!cells[i]) {
                row << omb::dbNull();
                continue;
            }
            const AdoPersisted::Field &f = out.fields[qsizetype(i)];
            const auto where = [&] { return QStringLiteral("row %1, field %2").arg(rowNumber).arg(f.name); };
            QString value = text(cells[i], where);
            if (escapedCell[i]) {
                std::optional<QString> plain = unescaped(value);
                if (!plain)
                    invalid(where() + QStringLiteral(": ") + quoted(value)
                        + QStringLiteral(" has an escape that stands for no character"));
                value = std::move(*plain);
            }
            QString why;
            QVariant v = persistedValue(declared[i], f.type, value, &why);
            if (!v.isValid())
                invalid(where() + QStringLiteral(": ") + quoted(value)
                    + QStringLiteral(" is not a value of the column: ") + why);
            row << std::move(v);
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}
