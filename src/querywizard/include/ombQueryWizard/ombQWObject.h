#pragma once
#include <ombQueryWizard/ombQWColumns.h>
#include <ombQueryWizard/ombQWEnums.h>
#include <ombQueryWizard/ombQWTermAbstract.h>

#include <QString>

#include <memory>

class ombQWJoin;
class odbccon;

// One data source of the query: a table or view, a typed-in query used as a
// derived table, or the aggregate that stands for a join of two others.
class OMB_QUERYWIZARD_EXPORT ombQWObject : public ombQWTermAbstract
{
public:
    // As a term: a join aggregate has its join's source and target as
    // arguments 1 and 2 (arity 3), a query arity 7, a table 0; the name is the alias.
    std::shared_ptr<ombQWTermAbstract> Arg(std::int32_t i) const override;
    ombQWTermEnums TermType() const override { return ombQWTermEnums::ombQWTableTableExpressionTerm; }
    QString TermName() const override { return m_name; }
    void setTermName(const QString &v) override { m_name = v; }
    std::int32_t Arity() const override;

    std::shared_ptr<ombQWJoin> Join() const { return m_join; }
    void setJoin(std::shared_ptr<ombQWJoin> join) { m_join = std::move(join); }
    bool TopLevel() const { return m_topLevel; }
    void setTopLevel(bool v) { m_topLevel = v; }

    // A join aggregate computes a fresh snapshot of its join's two sides on
    // every call; tables and queries give the collection of their last load.
    std::shared_ptr<ombQWColumns> Columns();

    const QString &ObjectSource() const { return m_source; }
    void setObjectSource(const QString &v) { m_source = v; }
    const QString &ObjectName() const { return m_name; }
    void setObjectName(const QString &v) { m_name = v; }
    const QString &Qualifier() const { return m_qualifier; }
    void setQualifier(const QString &v) { m_qualifier = v; }
    ombQWObjTypes QueryObjectType() const { return m_type; }
    void setQueryObjectType(ombQWObjTypes v) { m_type = v; }
    QString QueryObjectTypeText() const;

    QString SQLText(const QString &sepChar) const;
    // True for no qualifier and for the catalog's "<Default>" library of a
    // source without schemas: the table is then named alone.
    static bool isDefaultQualifier(const QString &qualifier);

    // Loads the column list; raises OmbError (see ombQWErrors) and then leaves
    // the caller to drop the object.
    void UpdateColumns(const std::shared_ptr<odbccon> &con, const QString &sqlSep, bool as400Specific);

private:
    void LoadQueryColumns(const std::shared_ptr<odbccon> &con);
    void LoadTableColumns(const std::shared_ptr<odbccon> &con, const QString &sqlSep, bool as400Specific);

    std::shared_ptr<ombQWJoin> m_join;
    bool m_topLevel = true;
    std::shared_ptr<ombQWColumns> m_columns;
    QString m_source;
    QString m_name;
    QString m_qualifier;
    ombQWObjTypes m_type = ombTable;
};
