/*
 * Compiles a parsed grammar definition into table form in stages. It reads the parameters,
 * collects declared terminals and the literal terminals written in rules, builds the symbol table
 * in a fixed order and copies the rules. It then rejects duplicate and unproductive rules, warns
 * on unreachable ones, and runs DfaBuilder over the terminals and LalrBuilder over the rules. Rule
 * order stays parallel, so g.rules[i] and def.rules[i] describe one rule, and errors can quote its
 * line. Failures throw GrammarError, while warnings and resolutions go back in Result.
 */
#include "GrammarCompiler.h"

#include "DfaBuilder.h"
#include "LalrBuilder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace omb::grammar {

namespace {

// Lowers byte by byte; this is the key for comparing terminal names, reserved names and boolean
// values without regard to case.
std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Maps the four reserved names, compared without case, to their symbol kinds; any other name is an
// ordinary terminal.
int specialKind(const std::string &name)
{
    const std::string n = lower(name);
    if (n == "whitespace")
        return CompiledGrammar::Whitespace;
    if (n == "comment start")
        return CompiledGrammar::CommentStart;
    if (n == "comment end")
        return CompiledGrammar::CommentEnd;
    if (n == "comment line")
        return CompiledGrammar::CommentLine;
    return CompiledGrammar::Terminal;
}

// Turns a UTF-8 literal into a Concat with one single-character set per code point. The lead byte
// fixes the number of continuation bytes, and 0x3F >> extra keeps its payload bits. For the bytes
// C3 A9, extra is 1, cp starts as 0xC3 & 0x1F = 3, and then becomes (3 << 6) | 0x29 = 0xE9. A
// sequence cut short stops at the end of the text.
Regex literalRegex(const std::string &text)
{
    Regex cat { Regex::Kind::Concat, {}, {} };
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i++]);
        char32_t cp = c;
        if (c >= 0x80) {
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            cp = c & (0x3F >> extra);
            for (int k = 0; k < extra && i < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
        }
        cat.children.push_back(Regex { Regex::Kind::Chars, CharSet::single(cp), {} });
    }
    return cat;
}

// Any value other than true or false, in any case, yields the fallback.
bool parseBool(const std::string &value, bool fallback)
{
    const std::string v = lower(value);
    if (v == "true")
        return true;
    if (v == "false")
        return false;
    return fallback;
}

} // namespace

GrammarCompiler::Result GrammarCompiler::compile(const GrammarDefinition &def)
{
    Result result;
    CompiledGrammar &g = result.grammar;
    g.name = def.parameter("Name");
    g.version = def.parameter("Version");
    g.author = def.parameter("Author");
    g.about = def.parameter("About");
    // An absent Case Sensitive parameter counts as True.
    g.caseSensitive = parseBool(def.parameter("Case Sensitive", "True"), true);
    std::string startName = def.parameter("Start Symbol");
    // Angle brackets around the start symbol are optional; a value of just <> is left as written.
    if (startName.size() > 2 && startName.front() == '<' && startName.back() == '>')
        startName = startName.substr(1, startName.size() - 2);
    if (startName.empty())
        throw GrammarError("the parameter \"Start Symbol\" is missing");
    if (def.rules.empty())
        throw GrammarError("the grammar has no rules");

    // Terminals: declared ones by name (ignoring case), then literals used in rules.
    struct TerminalInfo
    {
        std::string name;
        Regex regex;
        int kind = CompiledGrammar::Terminal;
        int line = 0;
        // Set when any rule mentions the terminal; only ordinary terminals that stay unused draw a
        // warning.
        bool used = false;
    };
    std::vector<TerminalInfo> terminals;
    std::map<std::string, int> terminalByKey;
    // Declared names are keyed in lower case, so Id and ID count as one name and the second
    // declaration is rejected.
    for (const TerminalDefinition &t : def.terminals) {
        if (!terminalByKey.emplace(lower(t.name), static_cast<int>(terminals.size())).second)
            throw GrammarError("terminal " + t.name + " is defined twice", t.line);
        terminals.push_back({ t.name, t.regex, specialKind(t.name), t.line, false });
    }
    // The nonterminals are exactly the rule heads, so a nonterminal used in a body must head some
    // rule.
    std::set<std::string> nonterminalNames;
    for (const RuleDefinition &r : def.rules)
        nonterminalNames.insert(r.head);
    for (const RuleDefinition &r : def.rules) {
        for (const RuleItem &item : r.items) {
            if (item.nonterminal) {
                if (!nonterminalNames.count(item.name))
                    throw GrammarError("<" + item.name + "> is used but has no rule", r.line);
                continue;
            }
            auto it = terminalByKey.find(lower(item.name));
            if (it == terminalByKey.end()) {
                it = terminalByKey.emplace(lower(item.name), static_cast<int>(terminals.size())).first;
                terminals.push_back({ item.name, literalRegex(item.name), CompiledGrammar::Terminal, r.line, false });
            } else if (terminals[it->second].name != item.name) {
                throw GrammarError("terminal " + item.name + " is also written " + terminals[it->second].name
                        + "; write a terminal the same way everywhere",
                    r.line);
            }
            // Whitespace and comment symbols are consumed by the tokenizer, so they cannot appear
            // in a parse.
            if (terminals[it->second].kind != CompiledGrammar::Terminal)
                throw GrammarError(
                    item.name + " is a whitespace or comment symbol and cannot appear in a rule", r.line);
            terminals[it->second].used = true;
        }
    }
    if (!nonterminalNames.count(startName))
        throw GrammarError("the start symbol <" + startName + "> has no rule");

    // Symbol table.
    g.symbols.push_back({ "EOF", CompiledGrammar::End });
    g.symbols.push_back({ "Error", CompiledGrammar::Error });
    std::vector<int> specialOrder, plainOrder;
    for (std::size_t i = 0; i < terminals.size(); ++i)
        (terminals[i].kind == CompiledGrammar::Terminal ? plainOrder : specialOrder).push_back(static_cast<int>(i));
    // Case-insensitive order, with the exact comparison breaking ties so that the order is total.
    auto byName = [&](int a, int b) {
        const std::string la = lower(terminals[a].name), lb = lower(terminals[b].name);
        return la != lb ? la < lb : terminals[a].name < terminals[b].name;
    };
    std::sort(specialOrder.begin(), specialOrder.end(), byName);
    std::sort(plainOrder.begin(), plainOrder.end(), byName);
    std::vector<int> terminalSymbol(terminals.size(), -1);
    for (const std::vector<int> *order : { &specialOrder, &plainOrder }) {
        for (int t : *order) {
            // Earlier terminals all differ from this one even in lower case, so the only names
            // that can collide here are EOF and Error, written exactly.
            if (g.symbolIndex(terminals[t].name) >= 0)
                throw GrammarError(
                    "the name " + terminals[t].name + " is taken by a built-in symbol", terminals[t].line);
            terminalSymbol[t] = static_cast<int>(g.symbols.size());
            g.symbols.push_back({ terminals[t].name, terminals[t].kind });
            if (terminals[t].kind == CompiledGrammar::Terminal && !terminals[t].used)
                result.warnings.push_back("terminal " + terminals[t].name + " is defined but used in no rule");
        }
    }
    // std::set yields byte order, and the stable sort on lowered names keeps that order among
    // names that differ only in case, so Expr stays before expr.
    std::vector<std::string> nonterminalOrder(nonterminalNames.begin(), nonterminalNames.end());
    std::stable_sort(nonterminalOrder.begin(), nonterminalOrder.end(),
        [](const std::string &a, const std::string &b) { return lower(a) < lower(b); });
    std::map<std::string, int> nonterminalSymbol;
    for (const std::string &n : nonterminalOrder) {
        nonterminalSymbol[n] = static_cast<int>(g.symbols.size());
        g.symbols.push_back({ n, CompiledGrammar::Nonterminal });
    }
    // The start symbol was checked above to head a rule, so this lookup finds it.
    g.startSymbol = nonterminalSymbol[startName];

    // Rules, in source order.
    for (const RuleDefinition &r : def.rules) {
        CompiledGrammar::Rule rule { nonterminalSymbol[r.head], {} };
        for (const RuleItem &item : r.items)
            rule.rhs.push_back(
                item.nonterminal ? nonterminalSymbol[item.name] : terminalSymbol[terminalByKey[lower(item.name)]]);
        g.rules.push_back(std::move(rule));
    }
    {
        // A duplicate is the same head with the same symbol sequence; the error names the line of
        // the second occurrence.
        std::set<std::pair<int, std::vector<int>>> written;
        for (std::size_t i = 0; i < g.rules.size(); ++i) {
            if (!written.emplace(g.rules[i].head, g.rules[i].rhs).second)
                throw GrammarError("rule " + g.ruleText(static_cast<int>(i)) + " is written twice", def.rules[i].line);
        }
    }

    // Nonterminals that derive no text, or that the start symbol never reaches.
    {
        // A worklist, so that a long chain of nonterminals costs one visit per
        // link rather than one pass over all rules per link.
        std::vector<char> productive(g.symbols.size(), 0);
        // A rule completes once every nonterminal in its body is productive. pending counts
        // repeated occurrences, and usedIn lists the rule once per occurrence, so each decrement
        // matches one count. For <A> ::= <B> <B>, pending starts at 2, and popping B decrements it
        // twice, which makes A productive.
        std::vector<int> pending(g.rules.size(), 0); // symbols of the rule not yet known productive
        std::vector<std::vector<int>> usedIn(g.symbols.size());
        std::vector<int> todo;
        // Every symbol that is not a nonterminal starts productive. Popping one decrements
        // nothing, since only nonterminals have usedIn entries.
        for (std::size_t s = 0; s < g.symbols.size(); ++s) {
            if (g.symbols[s].kind != CompiledGrammar::Nonterminal) {
                productive[s] = 1;
                todo.push_back(static_cast<int>(s));
            }
        }
        for (std::size_t i = 0; i < g.rules.size(); ++i) {
            for (int x : g.rules[i].rhs) {
                if (g.symbols[x].kind == CompiledGrammar::Nonterminal) {
                    ++pending[i];
                    usedIn[x].push_back(static_cast<int>(i));
                }
            }
        }
        auto complete = [&](int rule) {
            const int head = g.rules[rule].head;
            if (!productive[head]) {
                productive[head] = 1;
                todo.push_back(head);
            }
        };
        // Rules whose bodies hold no nonterminal, including empty rules, make their head
        // productive at once.
        for (std::size_t i = 0; i < g.rules.size(); ++i) {
            if (pending[i] == 0)
                complete(static_cast<int>(i));
        }
        while (!todo.empty()) {
            const int s = todo.back();
            todo.pop_back();
            for (int rule : usedIn[s]) {
                if (--pending[rule] == 0)
                    complete(rule);
            }
        }
        for (const auto &[name, index] : nonterminalSymbol) {
            if (!productive[index])
                throw GrammarError("<" + name + "> can never be completed: each of its rules needs itself");
        }
        // A depth-first walk over rule bodies from the start symbol. Terminals are marked too, but
        // only nonterminals are reported.
        std::vector<std::vector<int>> rulesOf(g.symbols.size());
        for (std::size_t i = 0; i < g.rules.size(); ++i)
            rulesOf[g.rules[i].head].push_back(static_cast<int>(i));
        std::vector<char> reached(g.symbols.size(), 0);
        todo = { g.startSymbol };
        reached[g.startSymbol] = 1;
        while (!todo.empty()) {
            int s = todo.back();
            todo.pop_back();
            for (int rule : rulesOf[s]) {
                for (int x : g.rules[rule].rhs) {
                    if (!reached[x]) {
                        reached[x] = 1;
                        todo.push_back(x);
                    }
                }
            }
        }
        for (const auto &[name, index] : nonterminalSymbol) {
            if (!reached[index])
                result.warnings.push_back("<" + name + "> is not reachable from the start symbol");
        }
    }

    // Tokenizer.
    std::vector<DfaToken> tokens;
    // Token t points at terminals[t].regex, and terminals is not resized after this, so the
    // pointers stay valid through build. Fixed texts get priority 1 and win over pattern terminals
    // on the same text.
    for (std::size_t t = 0; t < terminals.size(); ++t)
        tokens.push_back(
            { terminalSymbol[t], terminals[t].name, &terminals[t].regex, terminals[t].regex.isFixedText() ? 1 : 0 });
    // Whitespace and comment terminals are tokens too, so they get accepting states.
    const std::vector<DfaState> dfa = DfaBuilder::build(tokens, g.caseSensitive);
    // Edge sets are shared across all states and numbered by first use, in the DFA's breadth-first
    // state order.
    std::map<CharSet, int> charSetIndex;
    std::vector<CharSet> charSets;
    for (const DfaState &st : dfa) {
        CompiledGrammar::DfaState out { st.acceptSymbol, {} };
        for (const DfaEdge &e : st.edges) {
            auto [it, inserted] = charSetIndex.emplace(e.chars, static_cast<int>(charSets.size()));
            if (inserted)
                charSets.push_back(e.chars);
            out.edges.push_back({ it->second, e.target });
        }
        g.dfaStates.push_back(std::move(out));
    }
    for (const CharSet &cs : charSets)
        g.charSets.push_back(cs.toUtf16());
    {
        // A terminal that accepts in no state lost every text it matches to a higher-priority
        // terminal; an example is a pattern matching only + or - when both are also literal
        // terminals.
        std::set<int> accepted;
        for (const auto &st : g.dfaStates)
            accepted.insert(st.acceptSymbol);
        for (std::size_t t = 0; t < terminals.size(); ++t) {
            if (!accepted.count(terminalSymbol[t]))
                throw GrammarError(
                    "terminal " + terminals[t].name + " can never be read: another terminal always wins its text",
                    terminals[t].line);
        }
    }

    // Parser.
    LalrInput in;
    // Symbols pass in table order, so symbol indices in rules and actions are the same as in
    // g.symbols.
    for (const auto &s : g.symbols) {
        in.symbolNames.push_back(s.name);
        in.isTerminal.push_back(s.kind != CompiledGrammar::Nonterminal);
    }
    in.endSymbol = 0;
    in.startSymbol = g.startSymbol;
    // The preferred flag comes from def.rules[i], which is aligned with g.rules[i] by index.
    for (std::size_t i = 0; i < g.rules.size(); ++i)
        in.rules.push_back({ g.rules[i].head, g.rules[i].rhs, def.rules[i].preferred });
    LalrBuilder::Result lalr = LalrBuilder::build(in);
    result.resolutions = lalr.resolutions;
    // All unresolved conflicts are gathered into one message, one per line.
    if (!lalr.conflicts.empty()) {
        std::string message = std::to_string(lalr.conflicts.size()) + " LALR(1) conflict(s):";
        for (const std::string &c : lalr.conflicts)
            message += "\n" + c;
        throw GrammarError(message);
    }
    // Action kinds and values are copied as LalrBuilder gives them, in the numbering the Action
    // struct documents.
    for (const LalrState &st : lalr.states) {
        CompiledGrammar::LalrState out;
        for (const LalrAction &a : st.actions)
            out.actions.push_back({ a.symbol, a.kind, a.value });
        g.lalrStates.push_back(std::move(out));
    }
    return result;
}

} // namespace omb::grammar
