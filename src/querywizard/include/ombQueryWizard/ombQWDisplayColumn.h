/*
 * Keeps the state of one output column: whether it is shown, its sort order, its group operation,
 * its alternative criteria and the shared expression it may stand for. A new column is shown,
 * unsorted, ungrouped and of table-column type. The expression is held by a shared pointer, so a
 * change made to that expression object is seen by every column holding it.
 */
#pragma once
#include <ombQueryWizard/ombQWEnums.h>
#include <ombQueryWizard/ombQWExpression.h>

#include <QStringList>

#include <cstdint>
#include <memory>

// One output column of the statement with its show flag, sort order, group
// operation and alternative criteria; it writes its own pieces of the SELECT.
class OMB_QUERYWIZARD_EXPORT ombQWDisplayColumn
{
public:
    bool Show() const { return m_show; }
    void setShow(bool v) { m_show = v; }
    ombQWGroupOperEnums GroupOperation() const { return m_group; }
    void setGroupOperation(ombQWGroupOperEnums v) { m_group = v; }
    QString GroupOperationText() const { return GroupOperationText(m_group); }
    QString SQLGroupOperationText() const;
    static QString GroupOperationText(int operation);
    // Codes 2 to 9, Sum through Average, count as aggregates, Count and CountDistinct included.
    // GroupBy (1) and None (0) do not.
    static bool isAggregate(int operation) { return operation >= ombQWSum && operation <= ombQWAverage; }
    bool Aggregated() const { return isAggregate(m_group); }

    // Criteria are appended in the order given; nothing here removes duplicates.
    void AddOrList(const QString &criterion) { m_orList.append(criterion); }
    const QStringList &ORList() const { return m_orList; }
    void setORList(const QStringList &v) { m_orList = v; }

    ombQWDCSortOrderEnums SortOrder() const { return m_sort; }
    void setSortOrder(ombQWDCSortOrderEnums v) { m_sort = v; }
    std::shared_ptr<ombQWExpression> Expression() const { return m_expression; }
    void setExpression(std::shared_ptr<ombQWExpression> v) { m_expression = std::move(v); }
    // Gives the empty text when the column holds no expression.
    QString ExpressionText() const { return m_expression ? m_expression->ExpressionText : QString(); }
    // The ordinal is stored as given; nothing here keeps it in step with the column's position in
    // the collection.
    std::int32_t Ordinal() const { return m_ordinal; }
    void setOrdinal(std::int32_t v) { m_ordinal = v; }
    const QString &ColumnAlias() const { return m_alias; }
    void setColumnAlias(const QString &v) { m_alias = v; }
    const QString &ObjectName() const { return m_objectName; }
    void setObjectName(const QString &v) { m_objectName = v; }
    const QString &TableName() const { return m_tableName; }
    void setTableName(const QString &v) { m_tableName = v; }
    sqlQWDisplayColumnTypes DisplayColumnType() const { return m_type; }
    void setDisplayColumnType(sqlQWDisplayColumnTypes v) { m_type = v; }

    QString SQLText() const;
    QString GroupByText() const;
    QString OrderText() const;
    QString WhereText() const;
    bool CheckAllEquals(const QString &prefix) const;
    static bool HasOperator(const QString &criterion);

private:
    QString conditionSubject() const;
    QString qualifiedColumn() const;

    bool m_show = true;
    ombQWGroupOperEnums m_group = ombQWGroupNone;
    QStringList m_orList;
    ombQWDCSortOrderEnums m_sort = ombqwDSSortNone;
    std::shared_ptr<ombQWExpression> m_expression;
    std::int32_t m_ordinal = 0;
    QString m_alias;
    QString m_objectName;
    QString m_tableName;
    // Says whether the column is a table column or an expression, set apart from whether
    // m_expression is set.
    sqlQWDisplayColumnTypes m_type = sqlQWDisplayColumnTypes::sqlQWTableColumn;
};
