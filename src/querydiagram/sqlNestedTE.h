#pragma once
#include "sqlTableAbstract.h"

// A nested table expression: a query in the FROM clause, holding the tree of its
// own FROM clause.
class sqlNestedTE : public sqlTableAbstract
{
public:
    qint32 Depth() const override;
    QString JoinText() const override { return QStringLiteral("TableExpression"); }
    qint32 JoinType() const override { return 2; }
    sqlTableAbstractPtr Joinees(qint32 vIndex) const override;
    QString CorrelationName() const override { return m_correlationName; }
    QString Name() const override { return QStringLiteral("Table Expression"); }
    qint32 NJoinees() const override { return 1; }

    void setCorrelationName(const QString &name) { m_correlationName = name; }

    // The nested query's text, rebuilt from its terminals.
    QString ExpressionText;
    qint32 jointypes = 0;
    // The tree of the nested query's own FROM clause; unset for a query without one (VALUES).
    sqlTableAbstractPtr TableExpression;

private:
    QString m_correlationName;
};
