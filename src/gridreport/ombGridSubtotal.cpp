#include <ombGridReport/ombGridSubtotal.h>

#include "ombGridXml.h"

using namespace ombgridreport::detail;

QString ombGridSubtotal::XML() const
{
    return ombGridXml::elementText([this](pugi::xml_node &doc) { CreateNode(doc); });
}

bool ombGridSubtotal::setXML(const QString &text)
{
    return ombGridXml::loadElementText(text, [this](const pugi::xml_node &root) { LoadNode(root); });
}

pugi::xml_node ombGridSubtotal::CreateNode(pugi::xml_node parent) const
{
    using namespace ombGridXml;
    pugi::xml_node el = parent.append_child("GridSubtotal");
    appendText(el, "SubtotalField", m_subtotalField);
    appendLong(el, "TotalType", m_totalType);
    appendBool(el, "TotalOnly", m_totalOnly);
    appendText(el, "FormatString", m_formatString);
    appendBool(el, "GrandTotal", m_grandTotal);
    return el;
}

void ombGridSubtotal::LoadNode(const pugi::xml_node &node)
{
    if (!node)
        return;
    const ombGridXml::Reader r(node, "GridSubtotal");
    ombGridSubtotal s;
    s.m_subtotalField = r.text("SubtotalField");
    s.m_totalType = r.toLong("TotalType");
    s.m_totalOnly = r.toBool("TotalOnly");
    s.m_formatString = r.text("FormatString");
    s.m_grandTotal = r.toBool("GrandTotal");
    *this = s;
}

QString ombGridSubtotal::GetNodeText(const pugi::xml_node &parent, const QString &childName)
{
    return ombGridXml::nodeText(parent, childName);
}
