/*
 * Builds the parts of one join between two sources: the pairs of linked columns, the display name,
 * the join keyword and the ON clause. A join's column list covers both sides and descends through
 * joins that are themselves sources. JoinColumns creates the pair list on first use, so Add always
 * has a list to fill.
 */
#include <ombQueryWizard/ombQWJoin.h>
#include <ombQueryWizard/ombQWObject.h>

#include "ombQWSqlName.h"

namespace {

// A table or query gives its own columns; an aggregate those of its join's sides.
void addSideColumns(ombQWColumns &into, const std::shared_ptr<ombQWObject> &object)
{
    if (!object)
        return;
    const ombQWObjTypes type = object->QueryObjectType();
    if (type == ombTable || type == ombQuery) {
        for (const auto &column : *object->Columns())
            into.Add(column);
        return;
    }
    // A join aggregate recurses into both its sides, so A joined to (B joined to C) yields the
    // columns of A, B and C.
    if (const auto join = object->Join()) {
        addSideColumns(into, join->SourceObject());
        addSideColumns(into, join->TargetObject());
    }
}

} // namespace

std::shared_ptr<ombQWColumns> ombQWJoin::SourceColumns() const
{
    auto columns = std::make_shared<ombQWColumns>();
    addSideColumns(*columns, m_source);
    addSideColumns(*columns, m_target);
    return columns;
}

QString ombQWJoin::JoinName() const
{
    // A missing side leaves its part empty, giving for example Orders & with nothing after it.
    return (m_source ? m_source->ObjectName() : QString()) + QStringLiteral(" & ")
        + (m_target ? m_target->ObjectName() : QString());
}

void ombQWJoin::Add(
    const std::shared_ptr<ombQWColumn> &source, const std::shared_ptr<ombQWColumn> &target, ombQWLinkTypes jt)
{
    auto pair = std::make_shared<ombQWJoinColumn>();
    pair->LinkExpression = jt;
    pair->SourceColumn = source;
    pair->TargetColumn = target;
    JoinColumns()->Add(pair);
}

std::shared_ptr<ombQWJoinColumns> ombQWJoin::JoinColumns()
{
    if (!m_columns)
        m_columns = std::make_shared<ombQWJoinColumns>();
    return m_columns;
}

QString ombQWJoin::JoinTypeText(int type)
{
    switch (type) {
    case ombQWInnerJoin:
        return QStringLiteral("Inner Join");
    case ombQWLeftOuterJoin:
        return QStringLiteral("Left Outer Join");
    case ombQWExceptionJoin:
        return QStringLiteral("Exception Join");
    case ombQWCrossJoin:
        return QStringLiteral("Cross Join");
    default:
        return QString();
    }
}

QString ombQWJoin::OnClause() const
{
    if (!m_columns || m_columns->Count() == 0)
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    const QChar tab = QLatin1Char('\t');
    QString text = tab + QStringLiteral(" ON ( ");
    const int n = m_columns->Count();
    for (int i = 1; i <= n; ++i) {
        const auto pair = m_columns->Item(i);
        if (i > 1)
            text += QString(tab) + tab;
        text += ombQWSqlName(pair->SourceColumn->TableAlias) + QLatin1Char('.')
            + ombQWSqlName(pair->SourceColumn->ColumnName) + QLatin1Char(' ') + pair->LinkExpressionText()
            + QLatin1Char(' ') + ombQWSqlName(pair->TargetColumn->TableAlias) + QLatin1Char('.')
            + ombQWSqlName(pair->TargetColumn->ColumnName);
        // Pairs are ANDed one per line. Two pairs give ON ( A.X = B.X AND, then A.Y = B.Y on a new
        // line, and then the closing parenthesis.
        text += i < n ? QStringLiteral(" AND ") + crlf : tab + QStringLiteral(" ) ") + crlf;
    }
    return text;
}
