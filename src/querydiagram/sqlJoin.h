#pragma once
#include "sqlTableAbstract.h"

// A join of two FROM-clause elements. An operand the parser could not build stays
// unset; the join then answers as if that side were empty rather than failing.
class sqlJoin : public sqlTableAbstract
{
public:
    // Join codes and their texts.
    enum Code {
        InnerJoin = 1,
        LeftOuterJoin = 2,
        RightOuterJoin = 3,
        CrossJoin = 4,
        ExceptionJoin = 5,
        LeftJoin = 6,
        RightJoin = 7,
        TableExpression = 8,
        // A FULL [OUTER] JOIN keeps rows of both sides; it has a code of its own
        // rather than passing for an exception join.
        FullOuterJoin = 10,
    };
    static QString textOf(qint32 code);

    sqlJoin() = default;
    ~sqlJoin() override;

    qint32 Depth() const override { return heightOf(*this); }
    QString JoinText() const override { return textOf(m_joinType); }
    qint32 JoinType() const override { return m_joinType; }
    sqlTableAbstractPtr Joinees(qint32 vIndex) const override;
    QString CorrelationName() const override;
    QString Name() const override { return m_name; }
    qint32 NJoinees() const override { return 2; }

    void setJoinType(qint32 code) { m_joinType = code; }
    void setName(const QString &name) { m_name = name; }
    void setCorrelationName(const QString &name) { m_correlationName = name; }

    sqlTableAbstractPtr Left;
    sqlTableAbstractPtr Right;
    // Each terminal of the join condition after one blank; empty without condition.
    QString OnClause;

protected:
    void detachOperands(std::vector<sqlTableAbstractPtr> &out) override;

private:
    qint32 m_joinType = 0;
    QString m_name;
    QString m_correlationName;
};
