#pragma once
#include "sqlTableAbstract.h"

#include <memory>

class TableDef;

// A table or view reference of a FROM clause, resolved in the catalog model when
// the catalog holds it.
class sqlSimpleTable : public sqlTableAbstract
{
public:
    qint32 Depth() const override { return 1; }
    QString JoinText() const override { return QString(); }
    qint32 JoinType() const override { return 0; }
    // Index 1 is the table itself, so a walk down index 1 never ends at nothing.
    sqlTableAbstractPtr Joinees(qint32 vIndex) const override;
    QString CorrelationName() const override;
    QString Name() const override { return m_name; }
    qint32 NJoinees() const override { return 1; }

    bool HasAlias() const { return !m_correlationName.isEmpty(); }
    void setName(const QString &name) { m_name = name; }
    void setCorrelationName(const QString &name) { m_correlationName = name; }

    // As written in the statement.
    QString TableName;
    QString Schema;
    QString Host;
    bool CatalogueData = false;
    std::shared_ptr<TableDef> MyTableDef;

private:
    QString m_name;
    QString m_correlationName;
};
