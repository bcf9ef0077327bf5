/*
 * Classifies a column's ADO type code into a coarse kind and derives from it the grid's data type
 * and the header and detail alignment codes. The setters keep derived members in step: setDataType
 * refills the grid type and both alignments, setFieldName resets the header, and
 * setStatementOffset sets the grid column. CreateNode and LoadNode save and restore a field as a
 * GridField element, and XML and setXML wrap them through the ombGridXml helpers.
 */
#include <ombGridReport/ombGridField.h>

#include "ombGridXml.h"
#include <ombGridReport/ombGridErrors.h>

#include <limits>

using namespace ombgridreport::detail;

namespace {

// Coarse classes that the three mapping functions below switch over, so each ADO code is sorted in
// one place only.
enum Kind { Integer, Single, Double, Decimal, Date, Time, Variant, Text, WideText, Other };

// Codes not listed fall to Other. Codes 2, 3 and 20 are all Integer; gridDataTypeFor still tells
// code 2 apart from the others.
Kind kindOf(qint32 adoType)
{
    switch (adoType) {
    case 2:
        return Integer;
    case 3:
    case 20:
        return Integer;
    case 4:
        return Single;
    case 5:
        return Double;
    case 14:
        return Decimal;
    case 7:
    case 133:
    case 135:
        return Date;
    case 134:
        return Time;
    case 12:
        return Variant;
    case 129:
    case 200:
    case 201:
        return Text;
    case 130:
    case 202:
    case 203:
        return WideText;
    default:
        return Other;
    }
}

} // namespace

// Within Integer, only code 2 keeps grid type 2, and 3 or 20 give 20. Time, Variant and unknown
// codes leave the switch and get 12. For example, 129 is Text and gives 8.
qint32 ombGridField::gridDataTypeFor(qint32 adoType)
{
    switch (kindOf(adoType)) {
    case Integer:
        return adoType == 2 ? 2 : 20;
    case Single:
        return 4;
    case Double:
        return 5;
    case Decimal:
        return 14;
    case Date:
        return 7;
    case Text:
        return 8;
    case WideText:
        return 31;
    case Time:
    case Variant:
    case Other:
        break;
    }
    return 12;
}

// Dates and times are centred, text and variants are left-aligned, and numbers and unknown codes
// are right-aligned, all on the bottom line.
qint32 ombGridField::headerAlignmentFor(qint32 adoType)
{
    switch (kindOf(adoType)) {
    case Date:
    case Time:
        return 5; // centre bottom
    case Variant:
    case Text:
    case WideText:
        return 2; // left bottom
    default:
        return 8; // right bottom
    }
}

// This uses the same split as the header, but with the detail codes. An unknown code, such as 999,
// falls to the default and is right-aligned (7).
qint32 ombGridField::detailsAlignmentFor(qint32 adoType)
{
    switch (kindOf(adoType)) {
    case Date:
    case Time:
        return 4; // centre centre
    case Variant:
    case Text:
    case WideText:
        return 0; // left top
    default:
        return 7; // right centre
    }
}

void ombGridField::setStatementOffset(qint32 value)
{
    // The largest qint32 is refused because the grid column is value + 1 and would overflow. The
    // raise comes before either member changes. For example, the record-number column's -1 gives
    // grid column 0.
    if (value == std::numeric_limits<qint32>::max())
        ombGridErrors::raise(ombGridErrors::Overflow, QStringLiteral("ombGridField"), QStringLiteral("Overflow"));
    m_statementOffset = value;
    m_displayColumn = value + 1;
}

// This overwrites any grid type or alignment set earlier, so custom alignments must be set after
// the data type.
void ombGridField::setDataType(qint32 value)
{
    m_dataType = value;
    m_fgDataType = gridDataTypeFor(value);
    m_headerAlignment = headerAlignmentFor(value);
    m_detailsAlignment = detailsAlignmentFor(value);
}

void ombGridField::setFieldName(const QString &value)
{
    // The header is reset to the name, so a custom header must be set after the name.
    m_fieldName = value;
    m_header = value;
}

QString ombGridField::XML() const
{
    return ombGridXml::elementText([this](pugi::xml_node &doc) { CreateNode(doc); });
}

bool ombGridField::setXML(const QString &text)
{
    return ombGridXml::loadElementText(text, [this](const pugi::xml_node &root) { LoadNode(root); });
}

// The new GridField child is returned so that the report can append more children to it, such as
// GridPos.
pugi::xml_node ombGridField::CreateNode(pugi::xml_node parent) const
{
    using namespace ombGridXml;
    pugi::xml_node el = parent.append_child("GridField");
    appendText(el, "FieldName", m_fieldName);
    appendLong(el, "DataType", m_dataType);
    appendBool(el, "MergeCol", m_mergeCol);
    appendLong(el, "Offset", m_statementOffset);
    appendLong(el, "GridCol", m_displayColumn);
    appendText(el, "Header", m_header);
    appendLong(el, "HeadAlign", m_headerAlignment);
    appendLong(el, "DetailAlign", m_detailsAlignment);
    appendLong(el, "GridWidth", m_gridWidth);
    appendBool(el, "Hidden", m_hidden);
    appendText(el, "FormatString", m_formatString);
    appendLong(el, "FGDataType", m_fgDataType);
    return el;
}

void ombGridField::LoadNode(const pugi::xml_node &node)
{
    // A null node leaves the field untouched.
    if (!node)
        return;
    const ombGridXml::Reader r(node, "GridField");
    // The values are read into a fresh field and assigned at the end, so a failure part-way leaves
    // this field as it was. Members are set directly, not through setters, so the saved alignments
    // and grid type are kept rather than recomputed from DataType.
    ombGridField f;
    f.m_fieldName = r.text("FieldName");
    f.m_dataType = r.toLong("DataType");
    f.m_mergeCol = r.toBool("MergeCol");
    f.m_statementOffset = r.toLong("Offset");
    f.m_displayColumn = r.toLong("GridCol");
    f.m_header = r.text("Header");
    f.m_headerAlignment = r.toLong("HeadAlign");
    f.m_detailsAlignment = r.toLong("DetailAlign");
    f.m_gridWidth = r.toLong("GridWidth");
    f.m_hidden = r.toBool("Hidden");
    f.m_formatString = r.text("FormatString");
    f.m_fgDataType = r.toLong("FGDataType");
    *this = f;
}

QString ombGridField::GetNodeText(const pugi::xml_node &parent, const QString &childName)
{
    return ombGridXml::nodeText(parent, childName);
}
