#pragma once
#include "sqlJoin.h"
#include "sqlNestedTE.h"
#include "sqlSimpleTable.h"

#include <QString>

// A FROM-clause tree in a compact form: tables "schema.table corr", joins
// "J<code>(left, right)", nested table expressions "N<corr>(inner)", "?" for an
// operand left unset and "-" for a nested query without FROM clause.
inline QString treeText(const sqlTableAbstractPtr &e)
{
    if (!e)
        return QStringLiteral("?");
    if (auto t = std::dynamic_pointer_cast<sqlSimpleTable>(e)) {
        QString s = t->Host.isEmpty() ? QString() : t->Host + QLatin1Char('.');
        s += t->Schema.isEmpty() ? QString() : t->Schema + QLatin1Char('.');
        s += t->TableName;
        return t->HasAlias() ? s + QLatin1Char(' ') + t->CorrelationName() : s;
    }
    if (auto j = std::dynamic_pointer_cast<sqlJoin>(e))
        return QStringLiteral("J%1(%2, %3)").arg(j->JoinType()).arg(treeText(j->Left), treeText(j->Right));
    if (auto n = std::dynamic_pointer_cast<sqlNestedTE>(e))
        return QStringLiteral("N%1(%2)").arg(
            n->CorrelationName(), n->TableExpression ? treeText(n->TableExpression) : QStringLiteral("-"));
    return QStringLiteral("!");
}
