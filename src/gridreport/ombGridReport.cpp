/*
 * Holds a grid report definition: display settings, fields, groups, aggregates and prompts. Fields
 * live in two collections sharing the same objects: Fields keeps them by name in the order added,
 * and FieldsByGridOffset keeps them in grid column order. SetupFromStatement builds fields and
 * prompts from an open recordset. MapToGridSetup lays the heading row and column settings onto any
 * ombGridTarget. CreateNode and LoadNode save and restore everything as a GridQuery element, with
 * each field's grid position stored as GridPos. LoadNode builds a separate report and moves its
 * content over with takeContent only at the end.
 */
#include <ombGridReport/ombGridReport.h>

#include "ombGridXml.h"
#include <ombGridReport/ombGridErrors.h>
#include <ombGridReport/ombGridTarget.h>

#include <ombRuntime/AdoCommand.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/OmbError.h>
#include <ombRuntime/VbFormat.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ombgridreport::detail;

namespace {

// Source name given with every error raised in this file.
const QString kSource = QStringLiteral("ombGridReport");

// The grid's widest automatic column width, in twips.
constexpr int kColWidthMax = 9120;
// Room left beside the widest text when columns are fitted.
constexpr int kAutoSizeExtra = 200;

// Narrows a long to the qint32 range by saturating. For example, a size above 2147483647 becomes
// 2147483647 instead of wrapping.
qint32 clampToLong(long v)
{
    return qint32(std::clamp<long>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace

// Fields, grid order, groups and aggregates exist from construction. Prompts stay null until
// CreatePromptsfromRS or LoadNode, and Prompt raises while they are null.
ombGridReport::ombGridReport()
    : m_fields(std::make_shared<ombGridFields>(QStringLiteral("ombGridReport.Fields")))
    , m_fieldsByGridOffset(std::make_shared<ombGridFields>(QStringLiteral("ombGridReport.FieldsByGridOffset")))
    , m_groups(std::make_shared<ombGridGroups>(QStringLiteral("ombGridReport.Groups")))
    , m_subtotals(std::make_shared<ombGridSubtotals>(QStringLiteral("ombGridReport.Subtotals")))
{
}

// The values are only stored. The grid sees them at the next MapToGridSetup.
void ombGridReport::Setup(qint32 vGridLinesFixedStyle, qint32 vDetailBackgroundColor, qint32 vDetailForeGroundColor,
    qint32 vDetailBackgroundColorAlt, qint32 vHeaderBackgroundColor, qint32 vHeaderForeGroundColor,
    qint32 vTotalRowBackgroundColor, qint32 vTotalRowForeGroundColor, qint32 vGridLinesDetailStyle)
{
    m_gridLinesFixedStyle = vGridLinesFixedStyle;
    m_detailBackgroundColor = vDetailBackgroundColor;
    m_detailForeGroundColor = vDetailForeGroundColor;
    m_detailBackgroundColorAlt = vDetailBackgroundColorAlt;
    m_headerBackgroundColor = vHeaderBackgroundColor;
    m_headerForeGroundColor = vHeaderForeGroundColor;
    m_totalRowBackgroundColor = vTotalRowBackgroundColor;
    m_totalRowForeGroundColor = vTotalRowForeGroundColor;
    m_gridLinesDetailStyle = vGridLinesDetailStyle;
}

// --- groups and aggregates

void ombGridReport::AddGroup(const ombGridGroupPtr &group)
{
    // A null group raises before the collection is touched. The group is keyed by its group field.
    if (!group)
        ombGridErrors::raise(ombGridErrors::ObjectNotSet, kSource, QStringLiteral("No group given"));
    m_groups->Add(group, group->GroupField());
}

ombGridGroupPtr ombGridReport::Group(const QVariant &groupName) const
{
    // Numbers and numeric strings index by position, and everything else is looked up by name.
    if (omb::vbIsNumeric(groupName)) {
        const double d = groupName.typeId() == QMetaType::QString ? omb::vbVal(groupName.toString().trimmed())
                                                                  : groupName.toDouble();
        // nearbyint follows the current rounding mode, which rounds halves to even by default. For
        // example, "  2.5 " is trimmed and gives index 2.
        const double r = std::nearbyint(d);
        if (r < -2147483648.0 || r > 2147483647.0)
            ombGridErrors::raise(ombGridErrors::Overflow, kSource, QStringLiteral("Overflow"));
        return m_groups->Item(int(r));
    }
    return m_groups->Item(groupName.toString());
}

void ombGridReport::RemoveGroup(const QVariant &groupKey)
{
    m_groups->Remove(groupKey);
}

void ombGridReport::ClearGroups()
{
    // A new empty collection replaces the old one instead of emptying it.
    m_groups = std::make_shared<ombGridGroups>(QStringLiteral("ombGridReport.Groups"));
}

void ombGridReport::ClearSubTotals()
{
    m_subtotals = std::make_shared<ombGridSubtotals>(QStringLiteral("ombGridReport.Subtotals"));
}

void ombGridReport::AddSubTotal(const ombGridSubtotalPtr &subtotal)
{
    if (!subtotal)
        ombGridErrors::raise(ombGridErrors::ObjectNotSet, kSource, QStringLiteral("No aggregate given"));
    m_subtotals->Add(subtotal, subtotal->SubtotalField());
}

ombGridSubtotalPtr ombGridReport::Subtotal(const QVariant &subtotalKey) const
{
    return m_subtotals->Item(subtotalKey);
}

void ombGridReport::RemoveSubtotal(const QVariant &subtotalKey)
{
    m_subtotals->Remove(subtotalKey);
}

// --- prompts

ombGridParamPtr ombGridReport::Prompt(qint32 offset) const
{
    // This raises before any SetupFromStatement or load has created the prompt collection.
    if (!m_prompts)
        ombGridErrors::raise(ombGridErrors::SubscriptOutOfRange, kSource, QStringLiteral("The report has no prompts"));
    return m_prompts->Item(int(offset));
}

// --- fields

void ombGridReport::AddField(const ombGridFieldPtr &newField)
{
    if (!newField)
        ombGridErrors::raise(ombGridErrors::ObjectNotSet, kSource, QStringLiteral("No field given"));
    const QString key = newField->FieldName();
    // Checked for both collections first, so that a refused field leaves them alike.
    if (m_fieldsByGridOffset->Contains(key) && !m_fields->Contains(key))
        ombGridErrors::raise(ombGridErrors::DuplicateKey, kSource,
            QStringLiteral("The grid still has a column for the removed field %1").arg(key));
    // The same pointer goes into both collections under the field name, so a change to a field
    // shows through either one.
    m_fields->Add(newField, key);
    m_fieldsByGridOffset->Add(newField, key);
}

// colPos counts grid columns from 0, and the collection positions used here are one higher.
void ombGridReport::MoveField(const QString &fieldName, qint32 colPos)
{
    const ombGridFieldPtr f = m_fields->Item(fieldName);
    const int count = m_fieldsByGridOffset->Count();
    if (!m_fieldsByGridOffset->Contains(fieldName) || colPos < 0 || colPos >= count)
        ombGridErrors::raise(ombGridErrors::InvalidArgument, kSource,
            QStringLiteral("Cannot move the field %1 to grid column %2").arg(fieldName).arg(colPos));
    // After this removal the grid order holds one field fewer. A colPos equal to the last column
    // is therefore handled by appending. For example, with 4 columns and colPos 3, 3 + 1 equals 4,
    // so the field is appended.
    m_fieldsByGridOffset->Remove(fieldName);
    // The last grid column is judged by the grid order itself, which still
    // counts a field removed from Fields while its column remains.
    if (colPos + 1 == count)
        m_fieldsByGridOffset->Add(f, f->FieldName());
    else
        m_fieldsByGridOffset->Add(f, f->FieldName(), colPos + 1);
}

ombGridFieldPtr ombGridReport::Field(const QVariant &fieldName) const
{
    return m_fields->Item(fieldName);
}

void ombGridReport::RemoveField(const QVariant &fieldKey)
{
    // The field is fetched before removal so that its pointer can still be found in the grid
    // order.
    const ombGridFieldPtr field = m_fields->Item(fieldKey);
    m_fields->Remove(fieldKey);
    // Both collections hold the same fields: a field gone from one is gone from the other.
    const int position = m_fieldsByGridOffset->PositionOf(field.get());
    // A position of zero or less means the grid order does not hold this field, and nothing more
    // is removed.
    if (position > 0)
        m_fieldsByGridOffset->Remove(position);
}

// --- builders

void ombGridReport::SetupFromStatement(AdoRecordset &rs)
{
    // The statement text of the recordset becomes the report's SQL statement.
    m_sqlStatement = rs.Source();
    // A record-number column "R#" comes first. Its offset -1 gives grid column 0, and type 3 makes
    // it an Integer, right-aligned column.
    auto recordNumber = std::make_shared<ombGridField>();
    recordNumber->setFieldName(QStringLiteral("R#"));
    recordNumber->setStatementOffset(-1);
    recordNumber->setDataType(3);
    AddField(recordNumber);
    const AdoFields &fields = rs.Fields();
    // Each recordset column becomes a field whose statement offset is its index, so its grid
    // column is index + 1.
    for (int i = 0; i < fields.Count(); ++i) {
        const AdoField &af = fields.Item(i);
        auto f = std::make_shared<ombGridField>();
        f->setFieldName(af.Name());
        f->setDataType(af.Type());
        f->setStatementOffset(i);
        AddField(f);
    }
    CreatePromptsfromRS(rs);
}

// The grid is cleared and given one column per field and a single row, the heading row. Columns
// follow Fields order, not the grid order.
void ombGridReport::MapToGridSetup(ombGridTarget &dg) const
{
    dg.clear();
    const int cols = m_fields->Count();
    dg.setCols(cols);
    dg.setRows(1);
    // The guard avoids the range 0..-1 when there are no fields.
    if (cols > 0)
        dg.setCellFontBold(0, 0, 0, cols - 1, true);
    dg.setBackColor(m_detailBackgroundColor);
    dg.setBackColorAlt(m_detailBackgroundColorAlt);
    dg.setForeColor(m_detailForeGroundColor);
    dg.setBackColorFixed(m_headerBackgroundColor);
    dg.setForeColorFixed(m_headerForeGroundColor);
    dg.setGridLines(m_gridLinesDetailStyle);
    dg.setGridLinesFixed(m_gridLinesFixedStyle);
    int c = 0;
    for (const ombGridFieldPtr &f : *m_fields) {
        dg.setTextMatrix(0, c, f->Header());
        dg.setCellAlignment(0, c, f->HeaderAlignment());
        dg.setColAlignment(c, f->DetailsAlignment());
        dg.setColDataType(c, f->FGDataType());
        dg.setColKey(c, f->FieldName());
        // This is repeated for every column, but a target may keep only one limit. It must be set
        // before autoSize runs.
        dg.setColWidthMax(kColWidthMax);
        ++c;
    }
    // With no fields, the autoSize call is skipped.
    if (cols > 0)
        dg.autoSize(0, cols - 1, kAutoSizeExtra);
}

// Prompts are replaced by a fresh empty collection first, even when there is no active command, so
// the old prompts never survive.
void ombGridReport::CreatePromptsfromRS(AdoRecordset &rs)
{
    const AdoCommandPtr cmd = rs.ActiveCommand();
    m_prompts = std::make_shared<ombGridParams>(QStringLiteral("ombGridReport.Prompts"));
    if (!cmd)
        return;
    int count = 0;
    try {
        count = cmd->Parameters().Count();
    } catch (...) {
        // Any exception from counting the parameters is swallowed here, and the prompts stay
        // empty.
        return; // parameters that cannot be counted count as none
    }
    for (int i = 0; i < count; ++i) {
        AdoParameter &ap = cmd->Parameters().Item(i);
        auto p = std::make_shared<ombGridParam>();
        p->setParamName(ap.Name());
        p->setParamDesc(ap.Name());
        p->setDataType(ap.Type());
        p->setFormatString(QString());
        // The parameter size is a long and is saturated into the qint32 field.
        p->setParmLen(clampToLong(ap.Size()));
        p->setParmOffset(i);
        p->setParmPrec(ap.Precision());
        p->setNumericScale(ap.NumericScale());
        p->setParmValue(ap.Value());
        // Every built prompt starts as a plain value prompt, with the parameter name also used as
        // its description.
        p->setPromptType(ombPromptTypeValue);
        p->setPromptList(QString());
        m_prompts->Add(p);
    }
}

// --- XML form

QString ombGridReport::XML() const
{
    return ombGridXml::elementText([this](pugi::xml_node &doc) { CreateNode(doc); });
}

bool ombGridReport::setXML(const QString &text)
{
    return ombGridXml::loadElementText(text, [this](const pugi::xml_node &root) { LoadNode(root); });
}

// StmtDesc is written as an attribute and the other settings as children. These are followed by
// aggregates, groups, fields and prompts, in that order.
pugi::xml_node ombGridReport::CreateNode(pugi::xml_node parent) const
{
    using namespace ombGridXml;
    pugi::xml_node el = parent.append_child("GridQuery");
    el.append_attribute("StmtDesc").set_value(m_stmtDesc.toUtf8().constData());
    appendText(el, "StmtClass", m_stmtClass);
    appendText(el, "StmtSubClass", m_stmtSubClass);
    appendBool(el, "FirstColFixed", m_firstColumnFixed);
    appendText(el, "SQLStatement", m_sqlStatement);
    appendLong(el, "HdrLines", m_headerLines);
    appendLong(el, "SubtotalPos", m_subtotalPosition);
    appendLong(el, "GridLinesFixed", m_gridLinesFixedStyle);
    appendLong(el, "DtlBackColor", m_detailBackgroundColor);
    appendLong(el, "DtlForeColor", m_detailForeGroundColor);
    appendLong(el, "DtlBackColorAlt", m_detailBackgroundColorAlt);
    appendLong(el, "HdrBackColor", m_headerBackgroundColor);
    appendLong(el, "HdrForeColor", m_headerForeGroundColor);
    appendLong(el, "TotalBackColor", m_totalRowBackgroundColor);
    appendLong(el, "TotalForeColor", m_totalRowForeGroundColor);
    appendBool(el, "UseOutlines", m_useOutlines);
    appendLong(el, "GridLinesDetail", m_gridLinesDetailStyle);
    appendText(el, "FontName", m_fontName);
    appendSingle(el, "FontSize", m_fontSize);
    appendBool(el, "FontBold", m_fontBold);
    appendBool(el, "FontItalic", m_fontItalic);
    appendLong(el, "MergeType", m_mergeType);
    for (const ombGridSubtotalPtr &s : *m_subtotals)
        s->CreateNode(el);
    for (const ombGridGroupPtr &g : *m_groups)
        g->CreateNode(el);
    for (const ombGridFieldPtr &f : *m_fields) {
        pugi::xml_node fe = f->CreateNode(el);
        // The column's place in the grid, so that a moved column stays where the user put it.
        const int pos = m_fieldsByGridOffset->PositionOf(f.get());
        if (pos > 0)
            appendLong(fe, "GridPos", pos - 1);
    }
    // A report whose prompts were never created saves none.
    if (m_prompts)
        for (const ombGridParamPtr &p : *m_prompts)
            p->CreateNode(el);
    return el;
}

void ombGridReport::LoadNode(const pugi::xml_node &node)
{
    if (!node)
        return;
    // Read into a report of its own, so that a failure part-way leaves this one whole.
    ombGridReport r;
    const ombGridXml::Reader in(node, "GridQuery");
    r.m_stmtDesc = in.text("@StmtDesc");
    r.m_stmtClass = in.text("StmtClass");
    r.m_stmtSubClass = in.text("StmtSubClass");
    r.m_firstColumnFixed = in.toBool("FirstColFixed");
    r.m_sqlStatement = in.text("SQLStatement");
    // The header-line count is read with toInteger, while the other numbers use toLong.
    r.m_headerLines = in.toInteger("HdrLines");
    r.m_subtotalPosition = in.toLong("SubtotalPos");
    r.m_gridLinesFixedStyle = in.toLong("GridLinesFixed");
    r.m_detailBackgroundColor = in.toLong("DtlBackColor");
    r.m_detailForeGroundColor = in.toLong("DtlForeColor");
    r.m_detailBackgroundColorAlt = in.toLong("DtlBackColorAlt");
    r.m_headerBackgroundColor = in.toLong("HdrBackColor");
    r.m_headerForeGroundColor = in.toLong("HdrForeColor");
    r.m_totalRowBackgroundColor = in.toLong("TotalBackColor");
    r.m_totalRowForeGroundColor = in.toLong("TotalForeColor");
    r.m_useOutlines = in.toBool("UseOutlines");
    r.m_gridLinesDetailStyle = in.toLong("GridLinesDetail");
    r.m_fontName = in.text("FontName");
    r.m_fontSize = in.toSingle("FontSize");
    r.m_fontBold = in.toBool("FontBold");
    r.m_fontItalic = in.toBool("FontItalic");
    // Files written before the merge mode was saved leave it as it was.
    r.m_mergeType = in.has("MergeType") ? in.toLong("MergeType") : m_mergeType;

    // Aggregates and groups go through AddSubTotal and AddGroup, so they are keyed exactly as when
    // added by hand.
    for (pugi::xml_node c : node.children("GridSubtotal")) {
        auto s = std::make_shared<ombGridSubtotal>();
        s->LoadNode(c);
        r.AddSubTotal(s);
    }
    for (pugi::xml_node c : node.children("GridGroup")) {
        auto g = std::make_shared<ombGridGroup>();
        g->LoadNode(c);
        r.AddGroup(g);
    }
    // Pairs each field with its saved grid position, in file order.
    QList<std::pair<qint32, ombGridFieldPtr>> gridOrder;
    bool ordered = true;
    for (pugi::xml_node c : node.children("GridField")) {
        auto f = std::make_shared<ombGridField>();
        f->LoadNode(c);
        // AddField builds the grid order in file order, and this is kept if the saved positions
        // are not usable.
        r.AddField(f);
        qint32 pos = 0;
        try {
            pos = ombGridXml::toLong(ombGridXml::nodeText(c, QStringLiteral("GridPos")), QStringLiteral("GridPos"));
        } catch (const OmbError &) {
            ordered = false; // without a complete grid order the file's order is the grid order
        }
        gridOrder.append({ pos, f });
    }
    // The stable sort keeps file order among equal positions. For example, fields A, B and C saved
    // with GridPos 2, 0 and 1 give the grid order B, C, A.
    if (ordered && !gridOrder.isEmpty()) {
        std::stable_sort(
            gridOrder.begin(), gridOrder.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        r.m_fieldsByGridOffset = std::make_shared<ombGridFields>(QStringLiteral("ombGridReport.FieldsByGridOffset"));
        for (const auto &[pos, f] : gridOrder)
            r.m_fieldsByGridOffset->Add(f, f->FieldName());
    }
    // After a load the prompts are never null, even when the file has no ombPrompt elements.
    r.m_prompts = std::make_shared<ombGridParams>(QStringLiteral("ombGridReport.Prompts"));
    for (pugi::xml_node c : node.children("ombPrompt")) {
        auto p = std::make_shared<ombGridParam>();
        p->LoadNode(c);
        r.m_prompts->Add(p);
    }
    // This runs last, so this report changes only after every part has been read.
    takeContent(r);
}

QString ombGridReport::GetNodeText(const pugi::xml_node &parent, const QString &childName)
{
    return ombGridXml::nodeText(parent, childName);
}

// Scalar settings are copied and the collection pointers are moved, so o is left with null
// collections and must not be used afterwards.
void ombGridReport::takeContent(ombGridReport &o)
{
    m_fontItalic = o.m_fontItalic;
    m_fontBold = o.m_fontBold;
    m_fontSize = o.m_fontSize;
    m_fontName = o.m_fontName;
    m_stmtDesc = o.m_stmtDesc;
    m_stmtClass = o.m_stmtClass;
    m_stmtSubClass = o.m_stmtSubClass;
    m_gridLinesDetailStyle = o.m_gridLinesDetailStyle;
    m_useOutlines = o.m_useOutlines;
    m_firstColumnFixed = o.m_firstColumnFixed;
    m_totalRowForeGroundColor = o.m_totalRowForeGroundColor;
    m_totalRowBackgroundColor = o.m_totalRowBackgroundColor;
    m_headerForeGroundColor = o.m_headerForeGroundColor;
    m_headerBackgroundColor = o.m_headerBackgroundColor;
    m_detailBackgroundColorAlt = o.m_detailBackgroundColorAlt;
    m_detailForeGroundColor = o.m_detailForeGroundColor;
    m_detailBackgroundColor = o.m_detailBackgroundColor;
    m_gridLinesFixedStyle = o.m_gridLinesFixedStyle;
    m_subtotalPosition = o.m_subtotalPosition;
    m_mergeType = o.m_mergeType;
    m_headerLines = o.m_headerLines;
    m_sqlStatement = o.m_sqlStatement;
    m_fields = std::move(o.m_fields);
    m_fieldsByGridOffset = std::move(o.m_fieldsByGridOffset);
    m_groups = std::move(o.m_groups);
    m_subtotals = std::move(o.m_subtotals);
    m_prompts = std::move(o.m_prompts);
}
