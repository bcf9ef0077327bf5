#pragma once
#include <ombGridReport/ombGridReportExport.h>

#include <QString>

// The XML form is read and written through pugixml; callers of the node
// functions include <pugixml.hpp> themselves.
namespace pugi {
class xml_node;
}

// One aggregate of a grid report. TotalType: 0 sum, 1 count, 2 percent of the
// total, 3 average, 4 maximum, 5 minimum, 6 standard deviation, 7 standard
// deviation of the population, 8 variance, 9 variance of the population.
class OMB_GRIDREPORT_EXPORT ombGridSubtotal
{
public:
    ombGridSubtotal() = default;

    bool GrandTotal() const { return m_grandTotal; }
    void setGrandTotal(bool value) { m_grandTotal = value; }
    QString FormatString() const { return m_formatString; }
    void setFormatString(const QString &value) { m_formatString = value; }
    bool TotalOnly() const { return m_totalOnly; }
    void setTotalOnly(bool value) { m_totalOnly = value; }
    qint32 TotalType() const { return m_totalType; }
    void setTotalType(qint32 value) { m_totalType = value; }
    QString SubtotalField() const { return m_subtotalField; }
    void setSubtotalField(const QString &value) { m_subtotalField = value; }

    static QString NodeName() { return QStringLiteral("GridSubtotal"); }
    QString XML() const;
    bool setXML(const QString &text);
    pugi::xml_node CreateNode(pugi::xml_node parent) const;
    void LoadNode(const pugi::xml_node &node);
    static QString GetNodeText(const pugi::xml_node &parent, const QString &childName);

private:
    bool m_grandTotal = false;
    QString m_formatString;
    bool m_totalOnly = false;
    qint32 m_totalType = 0;
    QString m_subtotalField;
};
