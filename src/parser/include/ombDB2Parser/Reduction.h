#pragma once

#include "OmbParserGlobal.h"
#include "Rule.h"
#include "Token.h"

#include <cstdint>
#include <memory>

namespace ombparser {

class GOLDParser;
class NodeArena;

// The result of reducing a rule: the tokens of its right-hand side, leftmost first.
// The engine makes it in the parse's memory, 16 bytes followed by a pointer per
// token; the handles it gives out share the parse's reference count.
class OMB_PARSER_EXPORT Reduction
{
public:
    Reduction();
    ~Reduction();
    Reduction(const Reduction &) = delete;
    Reduction &operator=(const Reduction &) = delete;

    std::shared_ptr<Rule> ParentRule() const;
    int16_t Tag() const { return m_tag; }
    void SetTag(int16_t tag) { m_tag = tag; }
    int16_t TokenCount() const { return m_tokenCount; }
    std::shared_ptr<Token> Tokens(int16_t index) const;

private:
    friend class GOLDParser;
    friend class Token;

    // A reduction of the rule over the given tokens, which the parse keeps.
    static Reduction *MakeIn(NodeArena &arena, Rule *rule, Token *const *tokens, int16_t count);
    bool InArena() const { return m_inArena; }
    Token *const *Children() const;

    Rule *m_rule = nullptr;
    int16_t m_tokenCount = 0;
    int16_t m_tag = 0;
    bool m_inArena = false;
};

} // namespace ombparser
