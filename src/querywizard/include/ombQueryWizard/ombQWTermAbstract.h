/*
 * Declares the base of the expression tree's terms. Each virtual has a neutral default: a null
 * functor and arguments, setters that do nothing, the generic term type, an empty name and arity
 * 0. A subclass overrides only what it carries.
 */
#pragma once
#include <ombQueryWizard/ombQWKeyword.h>

#include <memory>

// The term interface of the expression tree; its own bodies are empty.
class OMB_QUERYWIZARD_EXPORT ombQWTermAbstract
{
public:
    virtual ~ombQWTermAbstract();
    virtual std::shared_ptr<ombQWKeyword> Functor() const { return nullptr; }
    virtual void setFunctor(std::shared_ptr<ombQWKeyword>) { }
    virtual std::shared_ptr<ombQWTermAbstract> Arg(std::int32_t) const { return nullptr; }
    virtual void setArg(std::int32_t, std::shared_ptr<ombQWTermAbstract>) { }
    virtual ombQWTermEnums TermType() const { return ombQWTermEnums::ombQWTerm; }
    virtual QString TermName() const { return QString(); }
    virtual void setTermName(const QString &) { }
    virtual std::int32_t Arity() const { return 0; }
};
