/*
 * Joins a source object to a target object on an ordered list of column pairs kept in
 * ombQWJoinColumns. The join type defaults to inner, and both objects are shared with the rest of
 * the model.
 */
#pragma once
#include <ombQueryWizard/ombQWColumns.h>
#include <ombQueryWizard/ombQWEnums.h>
#include <ombQueryWizard/ombQWJoinColumns.h>

#include <memory>

class ombQWObject;

// A join of two source objects on an ordered list of column pairs.
class OMB_QUERYWIZARD_EXPORT ombQWJoin
{
public:
    std::shared_ptr<ombQWColumns> SourceColumns() const;
    QString JoinName() const;
    void Add(const std::shared_ptr<ombQWColumn> &source, const std::shared_ptr<ombQWColumn> &target, ombQWLinkTypes jt);

    std::shared_ptr<ombQWJoinColumns> JoinColumns();
    void setJoinColumns(std::shared_ptr<ombQWJoinColumns> v) { m_columns = std::move(v); }
    ombQWJoinTypes JoinType() const { return m_type; }
    void setJoinType(ombQWJoinTypes v) { m_type = v; }
    QString JoinTypeText() const { return JoinTypeText(m_type); }
    // Static, so a caller can get the text for a type without having a join.
    static QString JoinTypeText(int type);
    std::shared_ptr<ombQWObject> TargetObject() const { return m_target; }
    void setTargetObject(std::shared_ptr<ombQWObject> v) { m_target = std::move(v); }
    std::shared_ptr<ombQWObject> SourceObject() const { return m_source; }
    void setSourceObject(std::shared_ptr<ombQWObject> v) { m_source = std::move(v); }

    QString OnClause() const;

private:
    // Created with the join, so a new join starts with an empty pair list rather than none.
    // setJoinColumns may replace it with a list shared elsewhere.
    std::shared_ptr<ombQWJoinColumns> m_columns = std::make_shared<ombQWJoinColumns>();
    ombQWJoinTypes m_type = ombQWInnerJoin;
    std::shared_ptr<ombQWObject> m_target;
    std::shared_ptr<ombQWObject> m_source;
};
