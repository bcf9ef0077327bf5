/*
 * Implements the FROM-clause element classes: tables, joins and nested table expressions. Each
 * answers the virtual measures of sqlTableAbstract, and heights and join names are computed by
 * loops over explicit stacks. Joins and nested expressions own their operands through shared
 * pointers. Their destructors hand those operands to releaseOperands, which moves each operand's
 * own operands out before dropping it, so no destructor chain descends the tree.
 */
#include "sqlTableAbstract.h"

#include "sqlJoin.h"
#include "sqlNestedTE.h"
#include "sqlSimpleTable.h"

#include <utility>

sqlTableAbstract::~sqlTableAbstract() = default;

sqlTableAbstractPtr sqlTableAbstract::Joinees(qint32) const
{
    return nullptr;
}

// The walk is depth first, and each stack entry carries the height counted above it. Joins and
// nested expressions are expanded here instead of being asked for their Depth, which keeps the
// walk flat. Example: for a join of tables A and B, the join counts 1 and each table 1 + 1, so the
// height is 2. A lone table gives 0 + 1 = 1.
qint32 sqlTableAbstract::heightOf(const sqlTableAbstract &element)
{
    // Each element counts one level above its operands; a missing operand counts 0
    // and so does a plain element.
    qint32 height = 0;
    std::vector<std::pair<const sqlTableAbstract *, qint32>> pending { { &element, 0 } };
    while (!pending.empty()) {
        const auto [e, above] = pending.back();
        pending.pop_back();
        if (const auto *j = dynamic_cast<const sqlJoin *>(e)) {
            height = MaxLong(height, above + 1);
            for (const auto &operand : { j->Left, j->Right })
                if (operand)
                    pending.emplace_back(operand.get(), above + 1);
        } else if (const auto *n = dynamic_cast<const sqlNestedTE *>(e)) {
            height = MaxLong(height, above + 1);
            if (n->TableExpression)
                pending.emplace_back(n->TableExpression.get(), above + 1);
        } else {
            height = MaxLong(height, above + e->Depth());
        }
    }
    return height;
}

void sqlTableAbstract::releaseOperands()
{
    // A moved-from operand field stays empty, so an element whose operands were detached is
    // destroyed with nothing left to walk. An operand still held elsewhere (use count above 1)
    // keeps its subtree intact.
    std::vector<sqlTableAbstractPtr> pending;
    detachOperands(pending);
    while (!pending.empty()) {
        sqlTableAbstractPtr e = std::move(pending.back());
        pending.pop_back();
        // The last holder takes the operands out first: the element's own destructor
        // then has nothing left to release.
        if (e && e.use_count() == 1)
            e->detachOperands(pending);
    }
}

sqlTableAbstractPtr sqlSimpleTable::Joinees(qint32 vIndex) const
{
    if (vIndex != 1)
        return nullptr;
    // Hands back the table itself, which needs the table to be owned by a shared pointer.
    return std::const_pointer_cast<sqlTableAbstract>(shared_from_this());
}

QString sqlSimpleTable::CorrelationName() const
{
    // Without an alias, the table name as written in the statement is used.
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
    // An unknown code gives the empty text.
    default:
        return QString();
    }
}

sqlJoin::~sqlJoin()
{
    releaseOperands();
}

void sqlJoin::detachOperands(std::vector<sqlTableAbstractPtr> &out)
{
    out.push_back(std::move(Left));
    out.push_back(std::move(Right));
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
    // The operands' names left to right, each join's two sides joined by " & ";
    // one text grown once, however long the chain.
    QString text;
    // An entry without element stands for the separator between two sides.
    std::vector<std::pair<const sqlTableAbstract *, bool>> pending { { this, false } };
    while (!pending.empty()) {
        const auto [e, separator] = pending.back();
        pending.pop_back();
        if (separator) {
            text += QStringLiteral(" & ");
            continue;
        }
        const auto *j = dynamic_cast<const sqlJoin *>(e);
        if (!j || j->m_joinType == TableExpression) {
            if (e)
                text += e->CorrelationName();
            continue;
        }
        // Right is pushed first so that the left side pops and is written first. For (A join B)
        // join C the text becomes "A & B & C". A missing operand adds no name but keeps its
        // separator.
        pending.emplace_back(j->Right.get(), false);
        pending.emplace_back(nullptr, true);
        pending.emplace_back(j->Left.get(), false);
    }
    return text;
}

sqlNestedTE::~sqlNestedTE()
{
    releaseOperands();
}

void sqlNestedTE::detachOperands(std::vector<sqlTableAbstractPtr> &out)
{
    out.push_back(std::move(TableExpression));
}

sqlTableAbstractPtr sqlNestedTE::Joinees(qint32 vIndex) const
{
    return vIndex == 1 ? TableExpression : nullptr;
}

QString sqlNestedTE::ExpressionText() const
{
    // The shared text is only sliced when asked for; without a text the result is empty.
    return m_text ? m_text->mid(m_textFrom, m_textLength) : QString();
}

void sqlNestedTE::setExpressionText(const QString &text)
{
    setExpressionText(std::make_shared<const QString>(text), 0, text.size());
}

void sqlNestedTE::setExpressionText(std::shared_ptr<const QString> text, qsizetype from, qsizetype length)
{
    m_text = std::move(text);
    m_textFrom = from;
    m_textLength = length;
}
