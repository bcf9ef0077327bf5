#pragma once
#include <ombGridReport/ombGridCollection.h>
#include <ombGridReport/ombGridField.h>
#include <ombGridReport/ombGridGroup.h>
#include <ombGridReport/ombGridParam.h>
#include <ombGridReport/ombGridReportExport.h>
#include <ombGridReport/ombGridSubtotal.h>

#include <QString>
#include <QVariant>

#include <memory>

// The XML form is read and written through pugixml; callers of the node
// functions include <pugixml.hpp> themselves.
namespace pugi {
class xml_node;
}

class AdoRecordset;
class ombGridTarget;

using ombGridFieldPtr = std::shared_ptr<ombGridField>;
using ombGridGroupPtr = std::shared_ptr<ombGridGroup>;
using ombGridSubtotalPtr = std::shared_ptr<ombGridSubtotal>;
using ombGridParamPtr = std::shared_ptr<ombGridParam>;
using ombGridFields = ombGridCollection<ombGridField>;
using ombGridGroups = ombGridCollection<ombGridGroup>;
using ombGridSubtotals = ombGridCollection<ombGridSubtotal>;
using ombGridParams = ombGridCollection<ombGridParam>;

// A grid report: the statement that fills a result grid, where the report is
// filed (description, class, sub-class), the grid's columns, grouping levels,
// aggregates, colours, line styles and font, and the statement's parameter
// prompts. The report keeps no reference to a grid, recordset or window.
//
// Fields and FieldsByGridOffset hold the same field objects: Fields in the
// order they were added (the record-number column "R#" first), the other in
// grid column order (item n describes grid column n - 1).
//
// Failures raise OmbError with VB's numbers (ombGridErrors).
class OMB_GRIDREPORT_EXPORT ombGridReport
{
public:
    ombGridReport();
    ombGridReport(const ombGridReport &) = delete;
    ombGridReport &operator=(const ombGridReport &) = delete;

    bool FontItalic() const { return m_fontItalic; }
    void setFontItalic(bool value) { m_fontItalic = value; }
    bool FontBold() const { return m_fontBold; }
    void setFontBold(bool value) { m_fontBold = value; }
    float FontSize() const { return m_fontSize; }
    void setFontSize(float value) { m_fontSize = value; }
    QString FontName() const { return m_fontName; }
    void setFontName(const QString &value) { m_fontName = value; }
    QString StmtDesc() const { return m_stmtDesc; }
    void setStmtDesc(const QString &value) { m_stmtDesc = value; }
    QString StmtClass() const { return m_stmtClass; }
    void setStmtClass(const QString &value) { m_stmtClass = value; }
    QString StmtSubClass() const { return m_stmtSubClass; }
    void setStmtSubClass(const QString &value) { m_stmtSubClass = value; }

    // Takes the program-wide display settings.
    void Setup(qint32 vGridLinesFixedStyle, qint32 vDetailBackgroundColor, qint32 vDetailForeGroundColor,
        qint32 vDetailBackgroundColorAlt, qint32 vHeaderBackgroundColor, qint32 vHeaderForeGroundColor,
        qint32 vTotalRowBackgroundColor, qint32 vTotalRowForeGroundColor, qint32 vGridLinesDetailStyle);

    // --- grouping levels, in the order they are applied
    void AddGroup(const ombGridGroupPtr &group);
    // A value that reads as a number (the text "2" too) is a 1-based position, anything else a key.
    ombGridGroupPtr Group(const QVariant &groupName) const;
    std::shared_ptr<ombGridGroups> Groups() const { return m_groups; }
    void RemoveGroup(const QVariant &groupKey);
    void ClearGroups();
    void ClearSubTotals();

    // --- prompts: null until built from a recordset or read from the XML form
    std::shared_ptr<ombGridParams> Prompts() const { return m_prompts; }
    // 1-based.
    ombGridParamPtr Prompt(qint32 offset) const;
    // 0 when there is no prompt collection.
    int PromptCount() const { return m_prompts ? m_prompts->Count() : 0; }

    // --- columns
    // Adds at the end of Fields and of FieldsByGridOffset; a name already in
    // either is refused and neither changes.
    void AddField(const ombGridFieldPtr &newField);
    // Moves the field in FieldsByGridOffset so that it describes grid column colPos (0-based).
    void MoveField(const QString &fieldName, qint32 colPos);
    // A text is a key, a number a 1-based position in Fields.
    ombGridFieldPtr Field(const QVariant &fieldName) const;
    std::shared_ptr<ombGridFields> Fields() const { return m_fields; }
    std::shared_ptr<ombGridFields> FieldsByGridOffset() const { return m_fieldsByGridOffset; }
    // Removes the field from Fields and FieldsByGridOffset alike.
    void RemoveField(const QVariant &fieldKey);

    // --- aggregates
    void AddSubTotal(const ombGridSubtotalPtr &subtotal);
    std::shared_ptr<ombGridSubtotals> Subtotals() const { return m_subtotals; }
    ombGridSubtotalPtr Subtotal(const QVariant &subtotalKey) const;
    void RemoveSubtotal(const QVariant &subtotalKey);

    // --- display settings; colours are Windows colour values
    qint32 GridLinesDetailStyle() const { return m_gridLinesDetailStyle; }
    void setGridLinesDetailStyle(qint32 value) { m_gridLinesDetailStyle = value; }
    bool UseOutlines() const { return m_useOutlines; }
    void setUseOutlines(bool value) { m_useOutlines = value; }
    bool FirstColumnFixed() const { return m_firstColumnFixed; }
    void setFirstColumnFixed(bool value) { m_firstColumnFixed = value; }
    qint32 TotalRowForeGroundColor() const { return m_totalRowForeGroundColor; }
    void setTotalRowForeGroundColor(qint32 value) { m_totalRowForeGroundColor = value; }
    qint32 TotalRowBackgroundColor() const { return m_totalRowBackgroundColor; }
    void setTotalRowBackgroundColor(qint32 value) { m_totalRowBackgroundColor = value; }
    qint32 HeaderForeGroundColor() const { return m_headerForeGroundColor; }
    void setHeaderForeGroundColor(qint32 value) { m_headerForeGroundColor = value; }
    qint32 HeaderBackgroundColor() const { return m_headerBackgroundColor; }
    void setHeaderBackgroundColor(qint32 value) { m_headerBackgroundColor = value; }
    qint32 DetailBackgroundColorAlt() const { return m_detailBackgroundColorAlt; }
    void setDetailBackgroundColorAlt(qint32 value) { m_detailBackgroundColorAlt = value; }
    qint32 DetailForeGroundColor() const { return m_detailForeGroundColor; }
    void setDetailForeGroundColor(qint32 value) { m_detailForeGroundColor = value; }
    qint32 DetailBackgroundColor() const { return m_detailBackgroundColor; }
    void setDetailBackgroundColor(qint32 value) { m_detailBackgroundColor = value; }
    qint32 GridLinesFixedStyle() const { return m_gridLinesFixedStyle; }
    void setGridLinesFixedStyle(qint32 value) { m_gridLinesFixedStyle = value; }
    // 1 puts aggregate rows above their group, any other value below.
    qint32 SubtotalPosition() const { return m_subtotalPosition; }
    void setSubtotalPosition(qint32 value) { m_subtotalPosition = value; }
    qint32 MergeType() const { return m_mergeType; }
    void setMergeType(qint32 value) { m_mergeType = value; }
    qint16 HeaderLines() const { return m_headerLines; }
    void setHeaderLines(qint16 value) { m_headerLines = value; }
    QString SQLStatement() const { return m_sqlStatement; }
    void setSQLStatement(const QString &value) { m_sqlStatement = value; }

    // --- builders
    // The statement text, the record-number field "R#", one field per recordset
    // field in recordset order, then the prompts of the recordset's command.
    void SetupFromStatement(AdoRecordset &rs);
    // Lays the grid's columns out from Fields: headings, keys, alignments, data
    // types, colours, line styles and fitted widths, on a grid of the heading row alone.
    void MapToGridSetup(ombGridTarget &dg) const;
    // Prompts from the parameters of the recordset's command (none without a command).
    void CreatePromptsfromRS(AdoRecordset &rs);

    // --- the XML form: the GridQuery element
    static QString NodeName() { return QStringLiteral("GridQuery"); }
    QString XML() const;
    bool setXML(const QString &text);
    // Appends the report's element as the last child of parent (a document or an element).
    pugi::xml_node CreateNode(pugi::xml_node parent) const;
    // Replaces the report's content by the element's. A value that does not
    // convert, or a repeated key, raises and leaves the report as it was.
    // MergeType and the grid order are taken when the element holds them.
    void LoadNode(const pugi::xml_node &node);
    static QString GetNodeText(const pugi::xml_node &parent, const QString &childName);

private:
    void takeContent(ombGridReport &other);

    bool m_fontItalic = false;
    bool m_fontBold = false;
    float m_fontSize = 10;
    QString m_fontName = QStringLiteral("Arial");
    QString m_stmtDesc;
    QString m_stmtClass;
    QString m_stmtSubClass;
    qint32 m_gridLinesDetailStyle = 0;
    bool m_useOutlines = false;
    bool m_firstColumnFixed = true;
    qint32 m_totalRowForeGroundColor = 0;
    qint32 m_totalRowBackgroundColor = 14737632;
    qint32 m_headerForeGroundColor = 14737632;
    qint32 m_headerBackgroundColor = 0;
    qint32 m_detailBackgroundColorAlt = 16777215;
    qint32 m_detailForeGroundColor = 0;
    qint32 m_detailBackgroundColor = 16770017;
    qint32 m_gridLinesFixedStyle = 1;
    qint32 m_subtotalPosition = 0;
    qint32 m_mergeType = 0;
    qint16 m_headerLines = 1;
    QString m_sqlStatement;

    std::shared_ptr<ombGridFields> m_fields;
    std::shared_ptr<ombGridFields> m_fieldsByGridOffset;
    std::shared_ptr<ombGridGroups> m_groups;
    std::shared_ptr<ombGridSubtotals> m_subtotals;
    std::shared_ptr<ombGridParams> m_prompts;
};
