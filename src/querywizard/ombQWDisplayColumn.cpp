/*
 * Turns one output column of the query into SQL text: the select item with its aggregate and
 * alias, the GROUP BY and ORDER BY items, and a condition built from its list of criteria. Table
 * columns are written as table.column through ombQWSqlName, and expression columns as their
 * expression text in parentheses. The aggregate opening from SQLGroupOperationText is shared by
 * the select item and the condition subject. WhereText folds the criteria into IN, NOT IN, range
 * and OR forms.
 */
#include <ombQueryWizard/ombQWDisplayColumn.h>

#include "ombQWSqlName.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// O " ( " then the criteria with prefix P, each without P, then " ) ".
QString inList(const QStringList &criteria, const QString &word, const QString &prefix)
{
    // Example: criteria =1, >5, =2 with prefix = and word IN give IN ( 1, 2 ) ; criteria without
    // the prefix are skipped.
    QString text = word + QStringLiteral(" ( ");
    bool first = true;
    for (const QString &k : criteria) {
        if (!k.startsWith(prefix))
            continue;
        if (!first)
            text += QStringLiteral(", ");
        text += k.mid(prefix.size());
        first = false;
    }
    return text + QStringLiteral(" ) ");
}

bool isNotEqual(const QString &k)
{
    return k.startsWith(QStringLiteral("<>"));
}

bool isRange(const QString &k)
{
    // <= and >= count as range bounds, but <> does not: only the two-character not-equal prefix is
    // excluded.
    return k.startsWith(QLatin1Char('>')) || (k.startsWith(QLatin1Char('<')) && !isNotEqual(k));
}

} // namespace

QString ombQWDisplayColumn::GroupOperationText(int operation)
{
    switch (operation) {
    case ombQWGroupNone:
        return QStringLiteral(" ");
    case ombQWGroupBy:
        return QStringLiteral("Group By");
    case ombQWSum:
        return QStringLiteral("Sum");
    case ombQWStdDev:
        return QStringLiteral("Std Dev");
    case ombQWMin:
        return QStringLiteral("Min");
    case ombQWMax:
        return QStringLiteral("Max");
    case ombqwVariance:
        return QStringLiteral("Variance");
    case ombQWCount:
        return QStringLiteral("Count");
    case ombQWCountDistinct:
        return QStringLiteral("Count Distinct");
    case ombQWAverage:
        return QStringLiteral("Average");
    default:
        return QString();
    }
}

QString ombQWDisplayColumn::SQLGroupOperationText() const
{
    // Returns only the opening of the aggregate call, which the caller closes; no group and Group
    // By give an empty string, so the column is written bare.
    switch (m_group) {
    case ombQWSum:
        return QStringLiteral("Sum(");
    case ombQWStdDev:
        return QStringLiteral("StdDev( ");
    case ombQWMin:
        return QStringLiteral("Min(");
    case ombQWMax:
        return QStringLiteral("Max(");
    case ombqwVariance:
        return QStringLiteral("Var(");
    case ombQWCount:
        return QStringLiteral("Count(");
    case ombQWCountDistinct:
        return QStringLiteral("Count( Distinct ");
    case ombQWAverage:
        return QStringLiteral("Avg(");
    default:
        return QString();
    }
}

QString ombQWDisplayColumn::qualifiedColumn() const
{
    return ombQWSqlName(m_tableName) + QLatin1Char('.') + ombQWSqlName(m_objectName);
}

QString ombQWDisplayColumn::SQLText() const
{
    if (!m_show)
        return QString();
    const QString g = SQLGroupOperationText();
    if (m_type == sqlQWDisplayColumnTypes::ombQWExpression) {
        const QString x = ExpressionText();
        // Example: an aggregated expression x with Sum and alias Tot gives ( Sum(x) ) AS Tot.
        if (Aggregated())
            return QStringLiteral(" ( ") + g + x + QStringLiteral(") ) AS ") + ombQWSqlName(m_alias);
        return QStringLiteral(" ( ") + x + QStringLiteral(" ) AS ") + ombQWSqlName(m_alias);
    }
    const QString tc = qualifiedColumn();
    if (Aggregated())
        return g + tc + QStringLiteral(") AS ") + ombQWSqlName(m_alias);
    // No AS is written when the alias equals the column name exactly.
    if (m_alias == m_objectName)
        return tc;
    return tc + QStringLiteral(" AS ") + ombQWSqlName(m_alias);
}

QString ombQWDisplayColumn::GroupByText() const
{
    // Only a shown column set to Group By gives an item; aggregated and hidden columns give an
    // empty string.
    if (m_group != ombQWGroupBy || !m_show)
        return QString();
    if (m_type == sqlQWDisplayColumnTypes::ombQWExpression)
        return QStringLiteral(" ( ") + ExpressionText() + QStringLiteral(" )");
    return qualifiedColumn();
}

QString ombQWDisplayColumn::OrderText() const
{
    return ombQWSqlName(m_alias)
        + (m_sort == ombQWDCSortAscending ? QStringLiteral(" ASC ") : QStringLiteral(" DESC "));
}

QString ombQWDisplayColumn::conditionSubject() const
{
    // This is the left side of every criterion. A column C of table T under Sum gives Sum(T.C);
    // without an aggregate it gives T.C.
    const QString g = SQLGroupOperationText();
    if (m_type == sqlQWDisplayColumnTypes::ombQWExpression) {
        if (Aggregated())
            return g + ExpressionText() + QStringLiteral(" ) ");
        return QStringLiteral("( ") + ExpressionText() + QStringLiteral(" ) ");
    }
    const QString tc = qualifiedColumn();
    return Aggregated() ? g + tc + QLatin1Char(')') : tc;
}

QString ombQWDisplayColumn::WhereText() const
{
    const QStringList &criteria = m_orList;
    const int total = int(criteria.size());
    if (total == 0)
        return QString();
    const QString l = conditionSubject();
    // A single criterion is appended to the subject as written, with no blank between them.
    if (total == 1)
        return l + criteria.first();
    const QString eq = QStringLiteral("=");
    const QString ne = QStringLiteral("<>");
    // When every criterion starts with =, or every one with <>, the list folds into a single IN or
    // NOT IN list.
    if (CheckAllEquals(eq))
        return l + inList(criteria, QStringLiteral(" IN "), eq);
    if (CheckAllEquals(ne))
        return l + inList(criteria, QStringLiteral(" NOT IN "), ne);

    QString r;
    int used = 0;
    int terms = 0;
    // Joins terms with OR and counts how many criteria each term consumed, so the steps below can
    // tell whether the whole list was used.
    auto add = [&](const QString &term, int u) {
        r = terms > 0 ? r + QStringLiteral(" OR ") + term : term;
        used += u;
        ++terms;
    };
    auto wrapped = [&](const QString &inner) {
        return kCrLf + QLatin1Char('\t') + QStringLiteral(" ( ") + inner + QStringLiteral(" )");
    };
    // A list the steps below cannot use whole still filters: every criterion is
    // one alternative. (Dropping the condition would return unfiltered rows.)
    auto allAlternatives = [&]() {
        QStringList parts;
        for (const QString &k : criteria)
            parts.append(l + QLatin1Char(' ') + k);
        return wrapped(parts.join(QStringLiteral(" OR ")));
    };

    // A single = or <> criterion stays a comparison, while several fold into an IN or NOT IN list.
    // The result is returned as soon as these cover all criteria.
    for (const auto &[prefix, word] :
        { std::pair { eq, QStringLiteral(" IN ") }, std::pair { ne, QStringLiteral(" NOT IN ") } }) {
        QStringList matching;
        for (const QString &k : criteria)
            if (k.startsWith(prefix))
                matching.append(k);
        if (matching.size() == 1)
            add(l + QLatin1Char(' ') + matching.first(), 1);
        else if (matching.size() > 1)
            add(l + inList(criteria, word, prefix), int(matching.size()));
        if (used == total)
            return r;
    }

    const bool hadTerms = terms > 0;
    QStringList range;
    int greater = 0;
    int less = 0;
    for (const QString &k : criteria) {
        if (!isRange(k))
            continue;
        range.append(k);
        if (k.startsWith(QLatin1Char('>')))
            ++greater;
        else
            ++less;
    }
    if (range.isEmpty())
        return allAlternatives();
    // One bound of each kind makes a pair with the greater bound first: <9 and >1 give ( C >1 AND
    // C <9 ) .
    if (greater == 1 && less == 1) {
        const QString k1 = range.at(range.at(0).startsWith(QLatin1Char('>')) ? 0 : 1);
        const QString k2 = range.at(range.at(0).startsWith(QLatin1Char('>')) ? 1 : 0);
        add(QStringLiteral("( ") + l + QLatin1Char(' ') + k1 + QStringLiteral(" AND ") + l + QLatin1Char(' ') + k2
                + QStringLiteral(" ) "),
            2);
    } else {
        QString chain = QStringLiteral("( ") + l + QLatin1Char(' ') + range.first();
        for (int i = 1; i < range.size(); ++i)
            chain += QStringLiteral(" AND ") + l + QLatin1Char(' ') + range.at(i);
        add(chain + QLatin1Char(')'), int(range.size()));
    }
    // Criteria that start with none of =, <>, > or < are left over, so the whole list falls back
    // to plain alternatives.
    if (used != total)
        return allAlternatives();
    // Trace: =1, =2, >5 give C IN ( 1, 2 ) and then ( C >5), using 3 of 3 criteria. Because terms
    // came before the bounds, the OR chain is wrapped on a new line.
    return hadTerms ? wrapped(r) : r;
}

bool ombQWDisplayColumn::CheckAllEquals(const QString &prefix) const
{
    for (const QString &k : m_orList)
        if (!k.startsWith(prefix))
            return false;
    return true;
}

bool ombQWDisplayColumn::HasOperator(const QString &criterion)
{
    // Only the two-character operators and IN followed by a blank count; criteria such as =5 or >5
    // return false.
    for (const char *op : { "<=", "<>", ">=", "IN " })
        if (criterion.startsWith(QLatin1String(op)))
            return true;
    return false;
}
