#pragma once

#include "OmbParserGlobal.h"
#include "Rule.h"
#include "Token.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ombparser {

class GOLDParser;

// The result of reducing a rule: the tokens of its right-hand side, leftmost first.
class OMB_PARSER_EXPORT Reduction
{
public:
    Reduction();
    ~Reduction();
    Reduction(const Reduction &) = delete;
    Reduction &operator=(const Reduction &) = delete;

    std::shared_ptr<Rule> ParentRule() const { return m_parentRule; }
    int16_t Tag() const { return m_tag; }
    void SetTag(int16_t tag) { m_tag = tag; }
    int16_t TokenCount() const;
    std::shared_ptr<Token> Tokens(int16_t index) const;

private:
    friend class GOLDParser;
    void SetParentRule(std::shared_ptr<Rule> rule) { m_parentRule = std::move(rule); }
    // Moves the tokens to the end of out and frees their array.
    void TakeTokens(std::vector<std::shared_ptr<Token>> &out);
    void FreeTokens();

    std::shared_ptr<Rule> m_parentRule;
    // The right-hand side, in memory of the engine's NodeArena (none for an empty rule).
    std::shared_ptr<Token> *m_tokens = nullptr;
    int16_t m_tokenCount = 0;
    int16_t m_tag = 0;
};

} // namespace ombparser
