/*
 * Implements the general term, whose arguments sit in a list indexed from a lower bound. Setup and
 * SetArity set that bound and the list size. Arg and setArg translate an index through the bound
 * and raise SubscriptOutOfRange outside it.
 */
#include <ombQueryWizard/ombQWErrors.h>
#include <ombQueryWizard/ombQWTerm.h>

ombQWTermAbstract::~ombQWTermAbstract() = default;

int ombQWTerm::index(std::int32_t i) const
{
    if (i < m_lower || i - m_lower >= m_args.size())
        ombQWErrors::raise(ombQWErrors::SubscriptOutOfRange, QStringLiteral("ombQWTerm"),
            QStringLiteral("Subscript out of range: %1").arg(i));
    return i - m_lower;
}

std::shared_ptr<ombQWTermAbstract> ombQWTerm::Arg(std::int32_t i) const
{
    return m_args[index(i)];
}

void ombQWTerm::setArg(std::int32_t i, std::shared_ptr<ombQWTermAbstract> term)
{
    m_args[index(i)] = std::move(term);
}

void ombQWTerm::SetArity(std::int32_t arity)
{
    // Rebuilds the list as 1 to arity, keeping the arguments whose index lies in both the old and
    // new ranges; a negative arity gives an empty list.
    QList<std::shared_ptr<ombQWTermAbstract>> kept(qMax(0, arity));
    for (int i = 1; i <= arity; ++i)
        if (i >= m_lower && i - m_lower < m_args.size())
            kept[i - 1] = m_args[i - m_lower];
    m_args = kept;
    m_lower = 1;
    m_upper = qMax(0, arity);
}

void ombQWTerm::Setup(std::shared_ptr<ombQWKeyword> functor, const Operands &operands, const QString &name)
{
    m_functor = std::move(functor);
    m_name = name;
    if (const auto *list = std::get_if<0>(&operands)) {
        m_args = *list;
        m_lower = 1;
        m_upper = int(list->size());
    } else if (const auto *term = std::get_if<1>(&operands)) {
        m_args = { *term };
        m_lower = 1;
        m_upper = 1;
    } else {
        // With no operands there is one null slot at index 0, so Arg(0) gives null and Arg(1)
        // raises.
        m_args = { nullptr };
        m_lower = 0;
        m_upper = 0;
    }
}
