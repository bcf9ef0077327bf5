/*
 * Describes one prompt parameter of a report and checks user-entered values against its ADO type.
 * The type is judged numeric through the AdoTypes table, date only for two codes, or
 * length-bearing for the listed character and binary codes. ValueOK applies these checks in that
 * order, and MaxTextLength chooses between size and precision. The parameter is saved and restored
 * as an ombPrompt element.
 */
#include <ombGridReport/ombGridParam.h>

#include "ombGridXml.h"

#include <ombRuntime/AdoTypeInfo.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/VbFormat.h>

using namespace ombgridreport::detail;

// Numeric is decided by the Numeric flag in the shared AdoTypes table, not by a list kept here.
bool ombGridParam::isNumericType(qint32 adoType)
{
    return AdoTypes::info(adoType).is(AdoTypeInfo::Numeric);
}

bool ombGridParam::isDateType(qint32 adoType)
{
    // Only these two codes get the date check. Every other code goes on to the null and length
    // checks.
    return adoType == 133 || adoType == 135;
}

bool ombGridParam::isLengthType(qint32 adoType)
{
    switch (adoType) {
    case 128: // binary
    case 129: // char
    case 130: // wide char
    case 200: // varchar
    case 201: // long varchar
    case 202: // wide varchar
    case 203: // long wide varchar
    case 204: // varbinary
    case 205: // long varbinary
        return true;
    default:
        return false;
    }
}

// For example, a varchar parameter of size 50 gives 50, while a numeric one gives its precision.
qint32 ombGridParam::MaxTextLength() const
{
    // A character parameter's size is its length; its precision is 0.
    return isLengthType(m_dataType) ? m_parmLen : m_parmPrec;
}

// msgBack is written only when the value is refused. Numeric and date types return before the null
// test, so their values face only the type check. For other types, a limit of zero or less means
// no length limit.
bool ombGridParam::ValueOK(const QVariant &inValue, QString &msgBack) const
{
    if (isNumericType(m_dataType)) {
        if (omb::vbIsNumeric(inValue))
            return true;
        msgBack = QStringLiteral("Data is not numeric");
        return false;
    }
    if (isDateType(m_dataType)) {
        if (omb::vbIsDate(inValue))
            return true;
        msgBack = QStringLiteral("Data is not a date");
        return false;
    }
    if (omb::isDbNull(inValue))
        return true; // NULL has no length
    const qint32 limit = MaxTextLength();
    // The length is counted on the value's text form. For example, with a limit of 10, "hello
    // world" (11 characters) is refused.
    if (limit > 0 && ombGridXml::variantText(inValue).size() > limit) {
        msgBack = QStringLiteral("Length of string is greater than target field");
        return false;
    }
    return true;
}

QString ombGridParam::XML() const
{
    return ombGridXml::elementText([this](pugi::xml_node &doc) { CreateNode(doc); });
}

bool ombGridParam::setXML(const QString &text)
{
    return ombGridXml::loadElementText(text, [this](const pugi::xml_node &root) { LoadNode(root); });
}

pugi::xml_node ombGridParam::CreateNode(pugi::xml_node parent) const
{
    using namespace ombGridXml;
    pugi::xml_node el = parent.append_child("ombPrompt");
    appendText(el, "ParamName", m_paramName);
    appendText(el, "ParamDesc", m_paramDesc);
    appendLong(el, "DataType", m_dataType);
    // The value is saved as text, and LoadNode reads it back as text. A number or date therefore
    // returns as a string variant.
    appendText(el, "ParmValue", variantText(m_parmValue));
    appendLong(el, "ParmOffset", m_parmOffset);
    appendLong(el, "PromptType", m_promptType);
    appendLong(el, "ParmLen", m_parmLen);
    appendLong(el, "ParmPrec", m_parmPrec);
    appendText(el, "FormatString", m_formatString);
    appendText(el, "PromptList", m_promptList);
    appendText(el, "PromptSQLStmt", m_promptSqlStmt);
    appendLong(el, "NumericScale", m_numericScale);
    return el;
}

void ombGridParam::LoadNode(const pugi::xml_node &node)
{
    if (!node)
        return;
    const ombGridXml::Reader r(node, "ombPrompt");
    // The values are read into a fresh parameter and assigned at the end, so a failure part-way
    // leaves this one unchanged.
    ombGridParam p;
    p.m_paramName = r.text("ParamName");
    p.m_paramDesc = r.text("ParamDesc");
    p.m_dataType = r.toLong("DataType");
    p.m_parmValue = r.text("ParmValue");
    p.m_parmOffset = r.toLong("ParmOffset");
    p.m_promptType = ombPromptTypes(r.toLong("PromptType"));
    p.m_parmLen = r.toLong("ParmLen");
    p.m_parmPrec = r.toLong("ParmPrec");
    p.m_formatString = r.text("FormatString");
    p.m_promptList = r.text("PromptList");
    p.m_promptSqlStmt = r.text("PromptSQLStmt");
    p.m_numericScale = r.toLong("NumericScale");
    *this = p;
}

QString ombGridParam::GetNodeText(const pugi::xml_node &parent, const QString &childName)
{
    return ombGridXml::nodeText(parent, childName);
}
