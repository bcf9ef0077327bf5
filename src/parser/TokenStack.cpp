/*
 * Holds shared token handles as a stack whose top is the last element and whose bottom is index 0.
 * Out-of-range reads give null and out-of-range stores change nothing. Pop and Top on an empty
 * stack give null instead of failing.
 */
#include <ombDB2Parser/TokenStack.h>

namespace ombparser {

void TokenStack::Clear()
{
    m_items.clear();
}

int32_t TokenStack::Count() const
{
    return static_cast<int32_t>(m_items.size());
}

std::shared_ptr<Token> TokenStack::Member(int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

void TokenStack::SetMember(int32_t index, std::shared_ptr<Token> token)
{
    if (index < 0 || index >= Count())
        return;
    m_items[static_cast<size_t>(index)] = std::move(token);
}

void TokenStack::Push(std::shared_ptr<Token> token)
{
    m_items.push_back(std::move(token));
}

std::shared_ptr<Token> TokenStack::Pop()
{
    if (m_items.empty())
        return nullptr;
    // The handle is moved out before the element is removed, so no extra reference is taken.
    auto t = std::move(m_items.back());
    m_items.pop_back();
    return t;
}

std::shared_ptr<Token> TokenStack::Top() const
{
    return m_items.empty() ? nullptr : m_items.back();
}

void TokenStack::Resize(int32_t count)
{
    // A count of 0 or less empties the stack. Growing adds null handles at the top.
    m_items.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

} // namespace ombparser
