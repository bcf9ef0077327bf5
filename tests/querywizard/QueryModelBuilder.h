#pragma once
#include <ombQueryWizard/ombQueryWizard.h>

#include <QStringList>

// Builds source objects by hand, as a column load would leave them, so that the
// model's cascades and the generator are tested without a database.
inline std::shared_ptr<ombQWObject> handTable(ombQueryWizard &qw, const QString &alias, const QString &qualifier,
    const QString &table, const QStringList &columns)
{
    auto o = std::make_shared<ombQWObject>();
    o->setObjectName(alias);
    o->setObjectSource(table);
    o->setQualifier(qualifier);
    o->setQueryObjectType(ombTable);
    int position = 0;
    for (const QString &name : columns) {
        auto c = std::make_shared<ombQWColumn>();
        c->TableAlias = alias;
        c->ColumnName = name;
        c->Offset = ++position;
        o->Columns()->Add(c);
    }
    return qw.Objects()->Add(o);
}

inline std::shared_ptr<ombQWJoin> handJoin(ombQueryWizard &qw, const QString &source, const QString &target,
    ombQWJoinTypes type, const QList<std::pair<QString, QString>> &pairs)
{
    auto j = std::make_shared<ombQWJoin>();
    j->setSourceObject(qw.Objects()->Item(source));
    j->setTargetObject(qw.Objects()->Item(target));
    j->setJoinType(type);
    for (const auto &[s, t] : pairs)
        j->Add(j->SourceObject()->Columns()->Item(s), j->TargetObject()->Columns()->Item(t), ombQWLinkTypeEqual);
    qw.AddJoin(j);
    return j;
}
