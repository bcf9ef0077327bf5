/*
 * A literal term keeps its text in Value, reports the literal term type and keeps its own name; it
 * has no arguments.
 */
#pragma once
#include <ombQueryWizard/ombQWTermAbstract.h>

// A literal value as a term.
class OMB_QUERYWIZARD_EXPORT ombQWTermLiteral : public ombQWTermAbstract
{
public:
    QString Value;
    ombQWTermEnums TermType() const override { return ombQWTermEnums::ombQWLiteralTerm; }
    QString TermName() const override { return m_name; }
    void setTermName(const QString &v) override { m_name = v; }

private:
    QString m_name;
};
