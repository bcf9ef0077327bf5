#pragma once
#include <ombGridReport/ombGridReportExport.h>

#include <QString>

// The XML form is read and written through pugixml; callers of the node
// functions include <pugixml.hpp> themselves.
namespace pugi {
class xml_node;
}

// One column of a grid report: the result column it shows and how the grid
// shows it. Three setters set more than their own value (FieldName also the
// heading, DataType also the grid type and both alignments, StatementOffset
// also DisplayColumn); reading the XML form stores values as they stand.
class OMB_GRIDREPORT_EXPORT ombGridField
{
public:
    ombGridField() = default;

    QString FormatString() const { return m_formatString; }
    void setFormatString(const QString &value) { m_formatString = value; }
    bool Hidden() const { return m_hidden; }
    void setHidden(bool value) { m_hidden = value; }
    bool MergeCol() const { return m_mergeCol; }
    void setMergeCol(bool value) { m_mergeCol = value; }
    qint32 GridWidth() const { return m_gridWidth; }
    void setGridWidth(qint32 value) { m_gridWidth = value; }
    qint32 DetailsAlignment() const { return m_detailsAlignment; }
    void setDetailsAlignment(qint32 value) { m_detailsAlignment = value; }
    qint32 HeaderAlignment() const { return m_headerAlignment; }
    void setHeaderAlignment(qint32 value) { m_headerAlignment = value; }
    QString Header() const { return m_header; }
    void setHeader(const QString &value) { m_header = value; }
    // The grid column the field was made for; moving the column leaves it.
    qint32 DisplayColumn() const { return m_displayColumn; }
    void setDisplayColumn(qint32 value) { m_displayColumn = value; }
    // 0-based position in the recordset, -1 for the record-number column.
    qint32 StatementOffset() const { return m_statementOffset; }
    void setStatementOffset(qint32 value);
    qint32 FGDataType() const { return m_fgDataType; }
    void setFGDataType(qint32 value) { m_fgDataType = value; }
    // ADO type code.
    qint32 DataType() const { return m_dataType; }
    void setDataType(qint32 value);
    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &value);

    static QString NodeName() { return QStringLiteral("GridField"); }
    QString XML() const;
    // False (nothing changed) when the text is not a well-formed element.
    bool setXML(const QString &text);
    // Appends the field's element as the last child of parent (a document or an element).
    pugi::xml_node CreateNode(pugi::xml_node parent) const;
    // Reads the field from its element; a value that does not convert raises
    // and leaves the field as it was. A null node changes nothing.
    void LoadNode(const pugi::xml_node &node);
    static QString GetNodeText(const pugi::xml_node &parent, const QString &childName);

    // The grid type and alignments a column of an ADO type gets.
    static qint32 gridDataTypeFor(qint32 adoType);
    static qint32 headerAlignmentFor(qint32 adoType);
    static qint32 detailsAlignmentFor(qint32 adoType);

private:
    QString m_formatString;
    bool m_hidden = false;
    bool m_mergeCol = false;
    qint32 m_gridWidth = 0;
    qint32 m_detailsAlignment = 0;
    qint32 m_headerAlignment = 0;
    QString m_header;
    qint32 m_displayColumn = 0;
    qint32 m_statementOffset = 0;
    qint32 m_fgDataType = 0;
    qint32 m_dataType = 0;
    QString m_fieldName;
};
