#include <ombQueryWizard/ombQueryWizard.h>

#include <ombRuntime/OmbError.h>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

ombQueryWizard::ombQueryWizard() = default;

QStringList ombQueryWizard::JoinTypeText()
{
    QStringList texts;
    for (int t = ombQWInnerJoin; t <= ombQWCrossJoin; ++t)
        texts.append(ombQWJoin::JoinTypeText(t));
    return texts;
}

QString ombQueryWizard::uniqueObjectAlias(const QString &name) const
{
    if (!m_objects->AliasUsed(name))
        return name;
    // The number starts at the object count; it grows past aliases the user
    // already chose in that form (EMP_2 typed in, then EMP added again).
    for (int k = m_objects->Count();; ++k) {
        const QString alias = name + QLatin1Char('_') + QString::number(k);
        if (!m_objects->AliasUsed(alias))
            return alias;
    }
}

void ombQueryWizard::addLoaded(const std::shared_ptr<ombQWObject> &object)
{
    object->UpdateColumns(MyConn, SQLSepChar, AS400Specific);
    m_objects->Add(object);
}

void ombQueryWizard::AddTable(const QString &tableName, const QString &qualifier, QString &alias)
{
    // alias changes only once the table is added: a refused name gives the caller nothing back.
    const QString used = uniqueObjectAlias(alias.isEmpty() ? tableName : alias);
    auto object = std::make_shared<ombQWObject>();
    object->setObjectName(used);
    object->setObjectSource(tableName);
    object->setQualifier(qualifier);
    object->setQueryObjectType(ombTable);
    addLoaded(object);
    alias = used;
}

void ombQueryWizard::AddQuery(QString &queryName, const QString &queryString)
{
    if (queryName.isEmpty())
        ombQWErrors::raise(ombQWErrors::AddQueryName, QStringLiteral("AddQuery"),
            QStringLiteral("Query must have a name to be added!"));
    const QString used = uniqueObjectAlias(queryName);
    auto object = std::make_shared<ombQWObject>();
    object->setObjectName(used);
    object->setObjectSource(queryString);
    object->setQualifier(QString());
    object->setQueryObjectType(ombQuery);
    addLoaded(object);
    queryName = used;
}

void ombQueryWizard::AddJoin(const std::shared_ptr<ombQWJoin> &join)
{
    m_joins->Add(join);
    auto aggregate = std::make_shared<ombQWObject>();
    aggregate->setQueryObjectType(ombJoinAggregate);
    aggregate->setObjectName(join->JoinName());
    aggregate->setJoin(join);
    aggregate->setTopLevel(false);
    try {
        m_objects->Add(aggregate);
    } catch (...) {
        m_joins->Remove(join->JoinName());
        throw;
    }
}

void ombQueryWizard::RemoveJoin(const QString &joinName)
{
    const auto join = m_joins->Item(joinName);
    const QString name = join->JoinName();
    auto restsOn = [&](const std::shared_ptr<ombQWObject> &side) {
        return side && side->QueryObjectType() == ombJoinAggregate && side->Join()
            && side->Join()->JoinName().compare(name, Qt::CaseInsensitive) == 0;
    };
    QStringList above;
    for (const auto &j : *m_joins)
        if (restsOn(j->SourceObject()) || restsOn(j->TargetObject()))
            above.append(j->JoinName());
    for (const QString &n : above)
        if (m_joins->Contains(n))
            RemoveJoin(n);
    m_joins->Remove(joinName);
    if (m_objects->Contains(joinName))
        m_objects->Remove(joinName);
}

void ombQueryWizard::RemoveTable(const QString &alias)
{
    auto touches = [](const std::shared_ptr<ombQWJoin> &j, const QString &name) {
        return (j->SourceObject() && j->SourceObject()->ObjectName() == name)
            || (j->TargetObject() && j->TargetObject()->ObjectName() == name);
    };
    QStringList names;
    for (const auto &j : *m_joins)
        if (touches(j, alias))
            names.append(j->JoinName());
    const QStringList direct = names;
    for (const QString &n : direct)
        for (const auto &j : *m_joins)
            if (touches(j, n))
                names.append(j->JoinName());
    // Aggregates resting on aggregates: follow until nothing new appears.
    for (int i = int(direct.size()); i < names.size(); ++i)
        for (const auto &j : *m_joins)
            if (touches(j, names.at(i)) && !names.contains(j->JoinName()))
                names.append(j->JoinName());
    for (const QString &n : names) {
        if (m_joins->Contains(n))
            m_joins->Remove(n);
        if (m_objects->Contains(n))
            m_objects->Remove(n);
    }
    if (m_objects->Contains(alias))
        m_objects->Remove(alias);
    m_displayColumns->RemoveTable(alias);
}

QStringList ombQueryWizard::GetJoinSources() const
{
    QStringList names;
    for (const auto &o : *m_objects)
        names.append(o->ObjectName());
    for (const auto &j : *m_joins) {
        if (j->SourceObject())
            names.removeOne(j->SourceObject()->ObjectName());
        if (j->TargetObject())
            names.removeOne(j->TargetObject()->ObjectName());
    }
    return names;
}

QString ombQueryWizard::SQLJoinExpression(const QString &alias) const
{
    return m_objects->Item(alias)->SQLText(SQLSepChar);
}

std::shared_ptr<ombQWColumns> ombQueryWizard::AllColumns() const
{
    auto all = std::make_shared<ombQWColumns>();
    for (const auto &o : *m_objects) {
        if (o->QueryObjectType() == ombJoinAggregate)
            continue;
        for (const auto &c : *o->Columns())
            all->Add(c);
    }
    return all;
}

QString ombQueryWizard::MakeFromClause() const
{
    std::shared_ptr<ombQWObject> source;
    if (m_objects->Count() < 2) {
        source = m_objects->Item(1);
    } else {
        const QStringList free = GetJoinSources();
        if (free.size() != 1)
            return QString();
        source = m_objects->Item(free.first());
    }
    return QStringLiteral(" FROM ") + source->SQLText(SQLSepChar);
}

bool ombQueryWizard::inWhere(const ombQWDisplayColumn &column) const
{
    if (!m_groupQuery)
        return true;
    if (column.GroupOperation() == ombQWGroupBy)
        return true;
    // An aggregate's condition belongs in HAVING, shown or not: the server
    // refuses an aggregate function in WHERE.
    return !column.Show() && !column.Aggregated();
}

QString ombQueryWizard::MakeWhereClause() const
{
    QString conditions;
    bool first = true;
    for (const auto &c : *m_displayColumns) {
        const QString w = c->WhereText();
        if (w.isEmpty() || !inWhere(*c))
            continue;
        conditions += (first ? QString() : QStringLiteral(" AND ")) + w + kCrLf;
        first = false;
    }
    return first ? QString() : QStringLiteral(" WHERE ") + conditions;
}

QString ombQueryWizard::MakeHavingClause() const
{
    if (!m_groupQuery)
        return QString();
    QStringList conditions;
    for (const auto &c : *m_displayColumns) {
        const QString w = c->WhereText();
        if (!w.isEmpty() && !inWhere(*c))
            conditions.append(w);
    }
    return conditions.isEmpty() ? QString() : QStringLiteral(" HAVING ") + conditions.join(QStringLiteral(" AND "));
}

QString ombQueryWizard::MakeGroupBy() const
{
    if (!m_groupQuery)
        return QString();
    QStringList items;
    int counter = 0;
    for (const auto &c : *m_displayColumns) {
        QString item = c->GroupByText();
        if (item.isEmpty())
            continue;
        if (counter == 3) {
            item += kCrLf;
            counter = 0;
        } else {
            ++counter;
        }
        items.append(item);
    }
    return items.isEmpty() ? QString() : kCrLf + QStringLiteral("GROUP BY ") + items.join(QStringLiteral(", "));
}

QString ombQueryWizard::MakeOrderBy() const
{
    QStringList items;
    for (const auto &c : *m_displayColumns) {
        if (c->SortOrder() == ombqwDSSortNone)
            continue;
        QString item = c->OrderText();
        if ((items.size() + 1) % 3 == 0)
            item += kCrLf;
        items.append(item);
    }
    return items.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + items.join(QStringLiteral(", "));
}

QString ombQueryWizard::MakeStatement() const
{
    QStringList select;
    int counter = 1;
    for (const auto &c : *m_displayColumns) {
        if (!c->Show())
            continue;
        QString item = c->SQLText();
        ++counter;
        if (counter == 4) {
            item += kCrLf + QLatin1Char('\t');
            counter = 0;
        }
        select.append(item);
    }
    QString statement = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + kCrLf + MakeFromClause();
    const QString where = MakeWhereClause();
    if (!where.isEmpty())
        statement += kCrLf + where;
    if (m_groupQuery)
        statement += MakeGroupBy() + kCrLf + MakeHavingClause();
    const QString order = MakeOrderBy();
    if (!order.isEmpty())
        statement += kCrLf + order;
    return statement;
}

std::shared_ptr<::OrderByElements> ombQueryWizard::OrderByElements() const
{
    if (!m_orderByElements)
        m_orderByElements = std::make_shared<::OrderByElements>();
    return m_orderByElements;
}

void ombQueryWizard::RecurseJoins(const QVariant &, const QVariant &, const QVariant &) const { }
