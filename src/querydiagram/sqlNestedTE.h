#pragma once
#include "sqlTableAbstract.h"

// A nested table expression: a query in the FROM clause, holding the tree of its
// own FROM clause.
class sqlNestedTE : public sqlTableAbstract
{
public:
    sqlNestedTE() = default;
    ~sqlNestedTE() override;

    qint32 Depth() const override { return heightOf(*this); }
    QString JoinText() const override { return QStringLiteral("TableExpression"); }
    qint32 JoinType() const override { return 2; }
    sqlTableAbstractPtr Joinees(qint32 vIndex) const override;
    QString CorrelationName() const override { return m_correlationName; }
    QString Name() const override { return QStringLiteral("Table Expression"); }
    qint32 NJoinees() const override { return 1; }

    void setCorrelationName(const QString &name) { m_correlationName = name; }

    // The nested query's text, rebuilt from its terminals.
    QString ExpressionText() const;
    void setExpressionText(const QString &text);
    // A part of a text that the elements of one statement share: the texts of nested
    // queries nest in each other, and a copy in each would grow with the square of
    // the nesting.
    void setExpressionText(std::shared_ptr<const QString> text, qsizetype from, qsizetype length);

    qint32 jointypes = 0;
    // The tree of the nested query's own FROM clause; unset for a query without one (VALUES).
    sqlTableAbstractPtr TableExpression;

protected:
    void detachOperands(std::vector<sqlTableAbstractPtr> &out) override;

private:
    QString m_correlationName;
    std::shared_ptr<const QString> m_text;
    qsizetype m_textFrom = 0;
    qsizetype m_textLength = 0;
};
