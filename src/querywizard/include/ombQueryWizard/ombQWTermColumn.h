/*
 * A column term holds a column of the model, reports the column term type and keeps its own name,
 * while the base's functor and argument defaults stay in force.
 */
#pragma once
#include <ombQueryWizard/ombQWColumn.h>
#include <ombQueryWizard/ombQWTermAbstract.h>

// A column of a source as a term.
class OMB_QUERYWIZARD_EXPORT ombQWTermColumn : public ombQWTermAbstract
{
public:
    std::shared_ptr<ombQWColumn> Column;
    ombQWTermEnums TermType() const override { return ombQWTermEnums::ombQWColumnTerm; }
    QString TermName() const override { return m_name; }
    void setTermName(const QString &v) override { m_name = v; }

private:
    QString m_name;
};
