/*
 * Saves and restores one grouping of a report as a GridGroup element: sort direction, colours,
 * bold, caption, group field and group number. XML and setXML wrap CreateNode and LoadNode.
 * Loading reads into a fresh group and assigns it whole at the end.
 */
#include <ombGridReport/ombGridGroup.h>

#include "ombGridXml.h"

using namespace ombgridreport::detail;

QString ombGridGroup::XML() const
{
    return ombGridXml::elementText([this](pugi::xml_node &doc) { CreateNode(doc); });
}

bool ombGridGroup::setXML(const QString &text)
{
    return ombGridXml::loadElementText(text, [this](const pugi::xml_node &root) { LoadNode(root); });
}

pugi::xml_node ombGridGroup::CreateNode(pugi::xml_node parent) const
{
    using namespace ombGridXml;
    // The element is appended under the parent and returned so that callers can extend it.
    pugi::xml_node el = parent.append_child("GridGroup");
    appendLong(el, "SortDir", m_sortDirection);
    appendLong(el, "ForeColor", m_foreColor);
    appendLong(el, "BackColor", m_backcolor);
    appendBool(el, "Bold", m_bold);
    appendText(el, "Caption", m_caption);
    appendText(el, "GroupField", m_groupField);
    appendLong(el, "GroupNumber", m_groupNumber);
    return el;
}

void ombGridGroup::LoadNode(const pugi::xml_node &node)
{
    // A null node leaves the group untouched.
    if (!node)
        return;
    const ombGridXml::Reader r(node, "GridGroup");
    // Reading into a separate group means a failure part-way changes nothing here.
    ombGridGroup g;
    g.m_sortDirection = r.toLong("SortDir");
    g.m_foreColor = r.toLong("ForeColor");
    g.m_backcolor = r.toLong("BackColor");
    g.m_bold = r.toBool("Bold");
    g.m_caption = r.text("Caption");
    g.m_groupField = r.text("GroupField");
    g.m_groupNumber = r.toLong("GroupNumber");
    *this = g;
}

QString ombGridGroup::GetNodeText(const pugi::xml_node &parent, const QString &childName)
{
    return ombGridXml::nodeText(parent, childName);
}
