#pragma once
#include <ombQueryWizard/OrderByElements.h>
#include <ombQueryWizard/ombQWDisplayColumns.h>
#include <ombQueryWizard/ombQWExpressions.h>
#include <ombQueryWizard/ombQWJoins.h>
#include <ombQueryWizard/ombQWObjects.h>

#include <QStringList>
#include <QVariant>

#include <memory>

class AdoConnection;
class odbccon;

// The root of the query model: sources, joins, expressions, output columns and
// the group switch, with the add and remove cascades and the SELECT generator.
class OMB_QUERYWIZARD_EXPORT ombQueryWizard
{
public:
    ombQueryWizard();

    bool AS400Specific = false;
    std::shared_ptr<odbccon> MyConn;
    // Kept for holders of the model; nothing in the model uses it.
    std::shared_ptr<AdoConnection> ADOCon;
    std::int32_t nSkipChars = 0;
    QString SQLSepChar = QStringLiteral(".");

    ombQWInterfaceTypeEnum InterfaceType() const { return m_interfaceType; }
    void setInterfaceType(ombQWInterfaceTypeEnum v) { m_interfaceType = v; }
    // Created empty on first read. The class is named from the global scope
    // here, beside the member of the same name.
    std::shared_ptr<::OrderByElements> OrderByElements() const;
    void setOrderByElements(std::shared_ptr<::OrderByElements> v) { m_orderByElements = std::move(v); }
    bool GroupQuery() const { return m_groupQuery; }
    void setGroupQuery(bool v) { m_groupQuery = v; }
    std::shared_ptr<ombQWDisplayColumns> DisplayColumns() const { return m_displayColumns; }
    void setDisplayColumns(std::shared_ptr<ombQWDisplayColumns> v) { m_displayColumns = std::move(v); }
    std::shared_ptr<ombQWExpressions> Expressions() const { return m_expressions; }
    std::shared_ptr<ombQWObjects> Objects() const { return m_objects; }
    void setObjects(std::shared_ptr<ombQWObjects> v) { m_objects = std::move(v); }

    static QStringList JoinTypeText();
    // The aliases come back as used.
    void AddTable(const QString &tableName, const QString &qualifier, QString &alias);
    void AddQuery(QString &queryName, const QString &queryString);
    void AddJoin(const std::shared_ptr<ombQWJoin> &join);
    std::shared_ptr<ombQWJoins> Joins() const { return m_joins; }

    QString MakeFromClause() const;
    QString MakeStatement() const;
    QString MakeGroupBy() const;
    QString MakeOrderBy() const;
    QString MakeWhereClause() const;
    QString MakeHavingClause() const;
    // The aliases of the objects that stand in no join.
    QStringList GetJoinSources() const;
    QStringList GetJoinTargets() const { return GetJoinSources(); }
    QString SQLJoinExpression(const QString &alias) const;
    std::shared_ptr<ombQWColumns> AllColumns() const;

    void RemoveTable(const QString &alias);
    void RemoveJoin(const QString &joinName);
    // Kept for holders of the model: it does nothing.
    void RecurseJoins(const QVariant &D, const QVariant &vMatch, const QVariant &c) const;

private:
    QString uniqueObjectAlias(const QString &name) const;
    bool inWhere(const ombQWDisplayColumn &column) const;
    void addLoaded(const std::shared_ptr<ombQWObject> &object);

    ombQWInterfaceTypeEnum m_interfaceType = ombQWITAccess;
    bool m_groupQuery = false;
    std::shared_ptr<ombQWObjects> m_objects = std::make_shared<ombQWObjects>();
    std::shared_ptr<ombQWJoins> m_joins = std::make_shared<ombQWJoins>();
    std::shared_ptr<ombQWExpressions> m_expressions = std::make_shared<ombQWExpressions>();
    std::shared_ptr<ombQWDisplayColumns> m_displayColumns = std::make_shared<ombQWDisplayColumns>();
    mutable std::shared_ptr<::OrderByElements> m_orderByElements;
};
