/*
 * Keeps the query's output columns in an ordered collection keyed by column alias. Adding gives
 * each column an alias that is unique in the list and then places it. Moving re-inserts a column
 * under the same key, and removing a table drops all its columns.
 */
#include <ombQueryWizard/ombQWDisplayColumns.h>

void ombQWDisplayColumns::RemoveTable(const QString &table)
{
    // Walks from the last index down, so a removal never shifts positions that are still to be
    // visited.
    for (int i = Count(); i >= 1; --i)
        if (Item(i)->TableName() == table)
            Remove(i);
}

void ombQWDisplayColumns::Move(int oldPos, int newPos)
{
    const auto column = Item(oldPos);
    const int count = Count();
    if (newPos < 1 || newPos > count)
        ombQWErrors::raise(ombQWErrors::SubscriptOutOfRange, QStringLiteral("Collection"),
            QStringLiteral("Subscript out of range: %1").arg(newPos));
    // The column is removed first, so newPos counts among the remaining columns; insertKeyed takes
    // a zero-based index.
    Remove(oldPos);
    insertKeyed(column, column->ColumnAlias(), newPos - 1);
}

QString ombQWDisplayColumns::uniqueAlias(const QString &name) const
{
    if (!IsInCol(name))
        return name;
    // Appends _1, _2 and so on: with Qty and Qty_1 taken, Qty gives Qty_2.
    for (int k = 1;; ++k) {
        const QString alias = name + QLatin1Char('_') + QString::number(k);
        if (!IsInCol(alias))
            return alias;
    }
}

std::shared_ptr<ombQWDisplayColumn> ombQWDisplayColumns::place(std::shared_ptr<ombQWDisplayColumn> column, int pos)
{
    // The ordinal is the count plus one, wherever the column lands.
    column->setOrdinal(Count() + 1);
    // 0 appends; k inserts after the k-th column.
    const int index = pos <= 0 || pos >= Count() ? Count() : pos;
    insertKeyed(column, column->ColumnAlias(), index);
    return column;
}

std::shared_ptr<ombQWDisplayColumn> ombQWDisplayColumns::AddDBColumn(
    const QString &table, const QString &column, int pos)
{
    auto c = std::make_shared<ombQWDisplayColumn>();
    c->setDisplayColumnType(sqlQWDisplayColumnTypes::sqlQWTableColumn);
    c->setObjectName(column);
    c->setTableName(table);
    c->setColumnAlias(uniqueAlias(column));
    return place(std::move(c), pos);
}

std::shared_ptr<ombQWDisplayColumn> ombQWDisplayColumns::AddExpression(
    const QString &name, int pos, const std::shared_ptr<ombQWExpression> &expression)
{
    auto c = std::make_shared<ombQWDisplayColumn>();
    c->setDisplayColumnType(sqlQWDisplayColumnTypes::ombQWExpression);
    c->setObjectName(name);
    c->setTableName(ExpressionsTable);
    c->setExpression(expression);
    c->setColumnAlias(uniqueAlias(name));
    return place(std::move(c), pos);
}
