#pragma once
#include <ombQueryWizard/ombQWTermAbstract.h>

#include <QList>

#include <variant>

// A node: a functor keyword with argument terms numbered from 1.
class OMB_QUERYWIZARD_EXPORT ombQWTerm : public ombQWTermAbstract
{
public:
    using Operands = std::variant<QList<std::shared_ptr<ombQWTermAbstract>>, std::shared_ptr<ombQWTermAbstract>,
        std::shared_ptr<void>>;

    void SetArity(std::int32_t arity);
    // A list gives one argument per element, a term one argument; any other
    // object leaves a single slot 0 and arity 0.
    void Setup(std::shared_ptr<ombQWKeyword> functor, const Operands &operands, const QString &name = QString());

    std::shared_ptr<ombQWKeyword> Functor() const override { return m_functor; }
    void setFunctor(std::shared_ptr<ombQWKeyword> v) override { m_functor = std::move(v); }
    // Raises the index-out-of-range error (9) for a number without a slot.
    std::shared_ptr<ombQWTermAbstract> Arg(std::int32_t i) const override;
    void setArg(std::int32_t i, std::shared_ptr<ombQWTermAbstract> term) override;
    ombQWTermEnums TermType() const override { return ombQWTermEnums::ombQWTerm; }
    QString TermName() const override { return m_name; }
    void setTermName(const QString &v) override { m_name = v; }
    std::int32_t Arity() const override { return m_upper; }

private:
    int index(std::int32_t i) const;

    QString m_name;
    std::shared_ptr<ombQWKeyword> m_functor;
    // Slots m_lower..m_upper.
    QList<std::shared_ptr<ombQWTermAbstract>> m_args;
    std::int32_t m_lower = 1;
    std::int32_t m_upper = 0;
};
