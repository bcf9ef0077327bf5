/*
 * Declares a reduction: the reduced rule, an integer tag, and the child tokens in a vector whose
 * storage comes from NodeAllocator, which takes it from the current thread's NodeArena. Clients
 * only read it, and GOLDParser, a friend, fills it in.
 */
#pragma once

#include "NodeAllocator.h"
#include "OmbParserGlobal.h"
#include "Rule.h"
#include "Token.h"

#include <cstdint>
#include <memory>
#include <vector>

class GOLDParser;

// The result of reducing a rule: the tokens of its right-hand side, leftmost first.
class OMB_PARSER_EXPORT Reduction
{
public:
    Reduction();
    ~Reduction();
    Reduction(const Reduction &) = delete;
    Reduction &operator=(const Reduction &) = delete;

    // May be null when no rule was set.
    std::shared_ptr<Rule> ParentRule() const { return m_parentRule; }
    int16_t Tag() const { return m_tag; }
    void SetTag(int16_t tag) { m_tag = tag; }
    int16_t TokenCount() const;
    std::shared_ptr<Token> Tokens(int16_t index) const;

private:
    // Only GOLDParser may set the count, the rule and the tokens.
    friend class GOLDParser;
    void SetTokenCount(int16_t count);
    void SetParentRule(std::shared_ptr<Rule> rule) { m_parentRule = std::move(rule); }
    void SetToken(int16_t index, std::shared_ptr<Token> token);

    using TokenVector = std::vector<std::shared_ptr<Token>, NodeAllocator<std::shared_ptr<Token>>>;

    std::shared_ptr<Rule> m_parentRule;
    int16_t m_tag = 0;
    // The storage comes from NodeAllocator, so growing this vector needs a current NodeArena on
    // the thread; otherwise it throws std::bad_alloc.
    TokenVector m_tokens;
};
