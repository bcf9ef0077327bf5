#include "sqlTableAbstract.h"

#include "sqlJoin.h"
#include "sqlNestedTE.h"
#include "sqlSimpleTable.h"

sqlTableAbstract::~sqlTableAbstract() = default;

sqlTableAbstractPtr sqlTableAbstract::Joinees(qint32) const
{
    return nullptr;
}

sqlTableAbstractPtr sqlSimpleTable::Joinees(qint32 vIndex) const
{
    if (vIndex != 1)
        return nullptr;
    return std::const_pointer_cast<sqlTableAbstract>(shared_from_this());
}

QString sqlSimpleTable::CorrelationName() const
{
    return m_correlationName.isEmpty() ? TableName : m_correlationName;
}

QString sqlJoin::textOf(qint32 code)
{
    switch (code) {
    case InnerJoin:
        return QStringLiteral("Inner Join");
    case LeftOuterJoin:
        return QStringLiteral("Left Outer Join");
    case RightOuterJoin:
        return QStringLiteral("Right Outer Join");
    case CrossJoin:
        return QStringLiteral("Cross Join");
    case ExceptionJoin:
        return QStringLiteral("Exception Join");
    case LeftJoin:
        return QStringLiteral("Left Join");
    case RightJoin:
        return QStringLiteral("Right Join");
    case TableExpression:
        return QStringLiteral("Table Expression");
    case FullOuterJoin:
        return QStringLiteral("Full Outer Join");
    default:
        return QString();
    }
}

qint32 sqlJoin::Depth() const
{
    return MaxLong(Left ? Left->Depth() : 0, Right ? Right->Depth() : 0) + 1;
}

sqlTableAbstractPtr sqlJoin::Joinees(qint32 vIndex) const
{
    if (vIndex == 1)
        return Left;
    if (vIndex == 2)
        return Right;
    return nullptr;
}

QString sqlJoin::CorrelationName() const
{
    if (m_joinType == TableExpression)
        return m_correlationName;
    return (Left ? Left->CorrelationName() : QString()) + QStringLiteral(" & ")
        + (Right ? Right->CorrelationName() : QString());
}

qint32 sqlNestedTE::Depth() const
{
    return (TableExpression ? TableExpression->Depth() : 0) + 1;
}

sqlTableAbstractPtr sqlNestedTE::Joinees(qint32 vIndex) const
{
    return vIndex == 1 ? TableExpression : nullptr;
}
