#pragma once

#include "CharSet.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace omb::grammar {

// A failure in a grammar source or in its compilation; line 0 when not tied to a line.
class GrammarError : public std::runtime_error
{
public:
    GrammarError(const std::string &message, int line = 0)
        : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message)
        , m_line(line)
    {
    }
    int line() const { return m_line; }

private:
    int m_line;
};

// The regular expression of a terminal, as read from the source.
struct Regex
{
    enum class Kind { Chars, Concat, Alternation, Star, Plus, Optional };
    Kind kind = Kind::Chars;
    CharSet chars; // Kind::Chars
    std::vector<Regex> children; // the operands of the other kinds

    // The fixed text this expression matches when it matches exactly one text of
    // one character per position; such terminals win over pattern terminals.
    bool isFixedText() const;
};

struct TerminalDefinition
{
    std::string name;
    Regex regex;
    int line = 0;
};

struct RuleItem
{
    std::string name; // nonterminal without brackets, terminal without quotes
    bool nonterminal = false;
};

struct RuleDefinition
{
    std::string head;
    std::vector<RuleItem> items;
    // Marked in the source: this rule wins a reduce/reduce conflict against
    // unmarked rules. Only for conflicts between parses that mean the same thing.
    bool preferred = false;
    int line = 0;
};

// Everything a grammar source declares, in source order.
struct GrammarDefinition
{
    std::map<std::string, std::string> parameters; // keys in the case written
    std::map<std::string, CharSet> sets; // user and predefined sets, by name
    std::vector<TerminalDefinition> terminals;
    std::vector<RuleDefinition> rules;

    std::string parameter(const std::string &name, const std::string &fallback = {}) const;
};

} // namespace omb::grammar
