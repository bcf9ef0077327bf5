#pragma once
#include <ombGridReport/ombGridReportExport.h>

#include <QString>

// The XML form is read and written through pugixml; callers of the node
// functions include <pugixml.hpp> themselves.
namespace pugi {
class xml_node;
}

// One grouping level of a grid report: the field grouped on and how its group
// rows look. Its place among the levels is its position in the report's Groups.
class OMB_GRIDREPORT_EXPORT ombGridGroup
{
public:
    ombGridGroup() = default;

    qint32 GroupNumber() const { return m_groupNumber; }
    void setGroupNumber(qint32 value) { m_groupNumber = value; }
    QString GroupField() const { return m_groupField; }
    void setGroupField(const QString &value) { m_groupField = value; }
    // "%s" stands for the group's value.
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value) { m_caption = value; }
    bool Bold() const { return m_bold; }
    void setBold(bool value) { m_bold = value; }
    // Windows colour values (red in the low byte).
    qint32 Backcolor() const { return m_backcolor; }
    void setBackcolor(qint32 value) { m_backcolor = value; }
    qint32 ForeColor() const { return m_foreColor; }
    void setForeColor(qint32 value) { m_foreColor = value; }
    // 1 ascending; any other value descending.
    qint32 SortDirection() const { return m_sortDirection; }
    void setSortDirection(qint32 value) { m_sortDirection = value; }

    static QString NodeName() { return QStringLiteral("GridGroup"); }
    QString XML() const;
    bool setXML(const QString &text);
    pugi::xml_node CreateNode(pugi::xml_node parent) const;
    void LoadNode(const pugi::xml_node &node);
    static QString GetNodeText(const pugi::xml_node &parent, const QString &childName);

private:
    qint32 m_groupNumber = 0;
    QString m_groupField;
    QString m_caption;
    bool m_bold = false;
    qint32 m_backcolor = 0;
    qint32 m_foreColor = 0;
    qint32 m_sortDirection = 0;
};
