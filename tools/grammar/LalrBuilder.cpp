/*
 * Builds LALR(1) tables from an LalrInput. An augmented rule from a new head to the start symbol
 * is added, and every rule position is numbered as an item. Nullable symbols, FIRST sets over
 * densely numbered terminals and FIRST of each item's remainder are computed next. The LR(0)
 * automaton comes from closing and advancing kernels, and lookaheads are then spread over a graph
 * of one node per item in each state until nothing grows. Actions are read off per state.
 * Conflicts are reported with a symbol path to the state, and a reduce/reduce conflict with
 * exactly one preferred rule is resolved for that rule.
 */
#include "LalrBuilder.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <sstream>

namespace omb::grammar {

namespace {

// A fixed-size bit set; unite expects both operands to have the same size, which holds here
// because every set is built with terminalCount bits.
class Bits
{
public:
    explicit Bits(std::size_t n = 0)
        : m_words((n + 63) / 64, 0)
    {
    }
    // Bit i lives in word i / 64 at position i % 64, so index 70 is bit 6 of word 1.
    void set(std::size_t i) { m_words[i / 64] |= std::uint64_t(1) << (i % 64); }
    bool test(std::size_t i) const { return (m_words[i / 64] >> (i % 64)) & 1; }
    // Returns whether this set grew.
    bool unite(const Bits &o)
    {
        bool grew = false;
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            std::uint64_t merged = m_words[w] | o.m_words[w];
            grew |= merged != m_words[w];
            m_words[w] = merged;
        }
        return grew;
    }

private:
    std::vector<std::uint64_t> m_words;
};

} // namespace

std::string LalrBuilder::ruleText(const LalrInput &in, int rule, int dot)
{
    // Only the augmented head lies past the real symbols, so it prints as <S'>.
    auto symbolText = [&](int s) {
        if (s >= static_cast<int>(in.symbolNames.size()))
            return std::string("<S'>");
        return in.isTerminal[s] ? in.symbolNames[s] : "<" + in.symbolNames[s] + ">";
    };
    const LalrRule &r = in.rules[rule];
    std::string text = symbolText(r.head) + " ::=";
    // A dot equal to i goes before symbol i, and one equal to the rule's length goes at the end.
    // For <E> ::= <E> + T with dot 1 this gives <E> ::= <E> . + T, and a dot outside that range
    // prints none.
    for (std::size_t i = 0; i <= r.rhs.size(); ++i) {
        if (static_cast<int>(i) == dot)
            text += " .";
        if (i < r.rhs.size())
            text += " " + symbolText(r.rhs[i]);
    }
    return text;
}

LalrBuilder::Result LalrBuilder::build(const LalrInput &original)
{
    // The copy lets the augmented rule be appended. Its head is one past every real symbol, which
    // is why the per-symbol arrays below have symbolCount + 1 entries.
    LalrInput in = original;
    const int symbolCount = static_cast<int>(in.symbolNames.size());
    const int augmentedHead = symbolCount;
    const int augmentedRule = static_cast<int>(in.rules.size());
    in.rules.push_back({ augmentedHead, { in.startSymbol }, false });
    const int ruleCount = static_cast<int>(in.rules.size());
    auto terminal = [&](int s) { return s < symbolCount && in.isTerminal[s]; };

    // Items are numbered: itemBase[r] + dot.
    std::vector<int> itemBase(ruleCount + 1, 0);
    // A rule of n symbols has n + 1 items. Right-hand sides of lengths 2 and 0 give bases 0, 3 and
    // 4, so item 3 is rule 1 at dot 0.
    for (int r = 0; r < ruleCount; ++r)
        itemBase[r + 1] = itemBase[r] + static_cast<int>(in.rules[r].rhs.size()) + 1;
    const int itemCount = itemBase[ruleCount];
    std::vector<int> itemRule(itemCount), itemDot(itemCount);
    for (int r = 0; r < ruleCount; ++r) {
        for (int d = 0; d <= static_cast<int>(in.rules[r].rhs.size()); ++d) {
            itemRule[itemBase[r] + d] = r;
            itemDot[itemBase[r] + d] = d;
        }
    }
    auto nextSymbol = [&](int item) {
        const LalrRule &r = in.rules[itemRule[item]];
        return itemDot[item] < static_cast<int>(r.rhs.size()) ? r.rhs[itemDot[item]] : -1;
    };

    std::vector<std::vector<int>> rulesOf(symbolCount + 1);
    for (int r = 0; r < ruleCount; ++r)
        rulesOf[in.rules[r].head].push_back(r);

    // Lookahead sets hold terminals only, numbered densely so that their size
    // does not grow with the number of nonterminals.
    std::vector<int> terminalIndex(symbolCount + 1, -1);
    std::vector<int> terminals;
    for (int s = 0; s < symbolCount; ++s) {
        if (terminal(s)) {
            terminalIndex[s] = static_cast<int>(terminals.size());
            terminals.push_back(s);
        }
    }
    const std::size_t terminalCount = terminals.size();

    // Nullable nonterminals: a rule is complete once every symbol of it is.
    std::vector<char> nullable(symbolCount + 1, 0);
    {
        std::vector<int> pending(ruleCount, 0);
        std::vector<std::vector<int>> usedIn(symbolCount + 1);
        std::vector<int> todo;
        auto complete = [&](int rule) {
            const int head = in.rules[rule].head;
            if (!nullable[head]) {
                nullable[head] = 1;
                todo.push_back(head);
            }
        };
        for (int r = 0; r < ruleCount; ++r) {
            for (int s : in.rules[r].rhs) {
                ++pending[r];
                usedIn[s].push_back(r);
            }
            if (pending[r] == 0)
                complete(r);
        }
        while (!todo.empty()) {
            const int s = todo.back();
            todo.pop_back();
            for (int r : usedIn[s]) {
                if (--pending[r] == 0)
                    complete(r);
            }
        }
    }
    // FIRST sets: FIRST(head) takes in FIRST of every symbol of a rule up to its
    // first symbol that cannot be empty. A worklist passes growth along those
    // links, so a long chain of nonterminals costs one visit per link.
    std::vector<Bits> first(symbolCount + 1, Bits(terminalCount));
    {
        // feeds[s] lists the heads whose FIRST takes in FIRST(s). Left recursion puts a head in
        // its own list, which stops because uniting a set with itself never grows it.
        std::vector<std::vector<int>> feeds(symbolCount + 1);
        for (const LalrRule &r : in.rules) {
            for (int s : r.rhs) {
                feeds[s].push_back(r.head);
                if (!nullable[s])
                    break;
            }
        }
        std::deque<int> work;
        std::vector<char> queued(symbolCount + 1, 0);
        for (int s : terminals) {
            first[s].set(static_cast<std::size_t>(terminalIndex[s]));
            work.push_back(s);
            queued[s] = 1;
        }
        while (!work.empty()) {
            const int s = work.front();
            work.pop_front();
            queued[s] = 0;
            for (int head : feeds[s]) {
                if (first[head].unite(first[s]) && !queued[head]) {
                    queued[head] = 1;
                    work.push_back(head);
                }
            }
        }
    }
    // FIRST of what follows the symbol after the dot, and whether it can be
    // empty; built from the end of each rule so that long rules stay linear.
    std::vector<Bits> firstAfter(itemCount, Bits(terminalCount));
    std::vector<char> nullableAfter(itemCount, 1);
    for (int r = 0; r < ruleCount; ++r) {
        const int size = static_cast<int>(in.rules[r].rhs.size());
        // The item at dot d covers the symbols after d + 1, as well as d + 1 itself. For X Y Z,
        // dot 0 takes FIRST(Y), plus FIRST(Z) if Y is nullable. Dot 1 takes FIRST(Z). Dots 2 and 3
        // keep an empty, nullable remainder.
        for (int dot = size - 2; dot >= 0; --dot) {
            const int item = itemBase[r] + dot;
            const int s = in.rules[r].rhs[dot + 1];
            firstAfter[item] = first[s];
            nullableAfter[item] = 0;
            if (nullable[s]) {
                firstAfter[item].unite(firstAfter[item + 1]);
                nullableAfter[item] = nullableAfter[item + 1];
            }
        }
    }

    // LR(0) automaton.
    struct State
    {
        std::vector<int> kernel;
        std::vector<int> items; // kernel first, then closure
        std::map<int, int> gotoOn;
        int parent = -1, via = -1;
    };
    std::vector<State> states;
    std::map<std::vector<int>, int> stateIds;
    // Holds the last state whose closure added each nonterminal's rules, so no clearing is needed
    // between states.
    std::vector<int> mark(symbolCount + 1, -1);
    auto addState = [&](std::vector<int> kernel, int parent, int via) {
        auto [it, inserted] = stateIds.emplace(kernel, static_cast<int>(states.size()));
        if (inserted) {
            State st;
            st.kernel = std::move(kernel);
            st.parent = parent;
            st.via = via;
            states.push_back(std::move(st));
        }
        return it->second;
    };
    addState({ itemBase[augmentedRule] }, -1, -1);
    for (std::size_t s = 0; s < states.size(); ++s) {
        std::vector<int> items = states[s].kernel;
        // items grows during the loop, so nonterminals reached through added rules are closed too.
        // Each rule's dot-0 item enters a state at most once.
        for (std::size_t k = 0; k < items.size(); ++k) {
            const int x = nextSymbol(items[k]);
            if (x >= 0 && !terminal(x) && mark[x] != static_cast<int>(s)) {
                mark[x] = static_cast<int>(s);
                for (int r : rulesOf[x])
                    items.push_back(itemBase[r]);
            }
        }
        // Iterating a std::map creates target states in ascending symbol order, which keeps state
        // numbers deterministic.
        std::map<int, std::vector<int>> kernels;
        for (int item : items) {
            const int x = nextSymbol(item);
            if (x >= 0)
                kernels[x].push_back(item + 1);
        }
        states[s].items = std::move(items);
        for (auto &[x, kernel] : kernels) {
            // Sorting makes equal item sets share a key in stateIds, and lets lower_bound below
            // find an advanced item.
            std::sort(kernel.begin(), kernel.end());
            const int target = addState(std::move(kernel), static_cast<int>(s), x);
            states[s].gotoOn[x] = target;
        }
    }

    // Lookahead nodes: one per item of every state.
    std::vector<int> nodeBase(states.size() + 1, 0);
    for (std::size_t s = 0; s < states.size(); ++s)
        nodeBase[s + 1] = nodeBase[s] + static_cast<int>(states[s].items.size());
    const int nodeCount = nodeBase[states.size()];
    std::vector<Bits> lookahead(nodeCount, Bits(terminalCount));
    std::vector<std::vector<int>> edges(nodeCount);
    // For the current state this gives the position of each rule's dot-0 item. Entries left from
    // earlier states are only read for rules this state's closure added.
    std::vector<int> dotZeroPos(ruleCount, -1);
    for (std::size_t s = 0; s < states.size(); ++s) {
        const State &st = states[s];
        for (std::size_t p = 0; p < st.items.size(); ++p) {
            if (itemDot[st.items[p]] == 0)
                dotZeroPos[itemRule[st.items[p]]] = static_cast<int>(p);
        }
        for (std::size_t p = 0; p < st.items.size(); ++p) {
            const int item = st.items[p];
            const int node = nodeBase[s] + static_cast<int>(p);
            const int x = nextSymbol(item);
            if (x < 0)
                continue;
            if (!terminal(x)) {
                // For A ::= a . X b, each rule of X gets FIRST(b) directly. When b can be empty it
                // also gets an edge from this item, so the item's own lookahead flows there as
                // well.
                for (int r : rulesOf[x]) {
                    const int target = nodeBase[s] + dotZeroPos[r];
                    lookahead[target].unite(firstAfter[item]);
                    if (nullableAfter[item])
                        edges[node].push_back(target);
                }
            }
            const State &to = states[st.gotoOn.at(x)];
            const auto pos = std::lower_bound(to.kernel.begin(), to.kernel.end(), item + 1) - to.kernel.begin();
            // Lookahead carries unchanged across a shift or goto to the advanced item in the
            // target state.
            edges[node].push_back(nodeBase[st.gotoOn.at(x)] + static_cast<int>(pos));
        }
    }
    // Node 0 is the augmented item of state 0. endSymbol must be a terminal for terminalIndex to
    // be valid here.
    lookahead[0].set(static_cast<std::size_t>(terminalIndex[in.endSymbol]));
    std::deque<int> work;
    // Every node starts queued, because direct lookaheads were placed all over the graph. Sets
    // only grow and are bounded, so the loop ends.
    std::vector<char> queued(nodeCount, 1);
    for (int n = 0; n < nodeCount; ++n)
        work.push_back(n);
    while (!work.empty()) {
        const int n = work.front();
        work.pop_front();
        queued[n] = 0;
        for (int t : edges[n]) {
            if (lookahead[t].unite(lookahead[n]) && !queued[t]) {
                queued[t] = 1;
                work.push_back(t);
            }
        }
    }

    // Actions.
    Result result;
    result.states.resize(states.size());
    // Follows parent links back to state 0, giving the symbols along the path that created state
    // s.
    auto pathTo = [&](int s) {
        std::vector<int> symbols;
        for (int k = s; states[k].parent >= 0; k = states[k].parent)
            symbols.push_back(states[k].via);
        std::reverse(symbols.begin(), symbols.end());
        std::string text;
        for (int x : symbols)
            text += (text.empty() ? "" : " ") + (terminal(x) ? in.symbolNames[x] : "<" + in.symbolNames[x] + ">");
        return text;
    };
    for (std::size_t s = 0; s < states.size(); ++s) {
        const State &st = states[s];
        std::map<int, std::vector<int>> reduces; // terminal -> rules
        for (std::size_t p = 0; p < st.items.size(); ++p) {
            const int item = st.items[p];
            if (nextSymbol(item) >= 0)
                continue;
            for (std::size_t k = 0; k < terminalCount; ++k) {
                if (lookahead[nodeBase[s] + p].test(k))
                    reduces[terminals[k]].push_back(itemRule[item]);
            }
        }
        // The symbols with a shift, goto or reduce, in ascending order.
        std::vector<int> acting;
        for (const auto &entry : st.gotoOn)
            acting.push_back(entry.first);
        for (const auto &entry : reduces)
            acting.push_back(entry.first);
        std::sort(acting.begin(), acting.end());
        acting.erase(std::unique(acting.begin(), acting.end()), acting.end());
        std::vector<LalrAction> actions;
        for (int x : acting) {
            const auto shift = st.gotoOn.find(x);
            const auto red = reduces.find(x);
            const bool hasShift = shift != st.gotoOn.end();
            const bool hasReduce = red != reduces.end();
            if (!terminal(x)) {
                actions.push_back({ x, LalrAction::Goto, shift->second });
                continue;
            }
            std::vector<int> rules = hasReduce ? red->second : std::vector<int> {};
            // More than one candidate among a shift and the reduce rules is a conflict. Only one
            // with no shift and exactly one preferred rule is resolved. Every other conflict
            // leaves this terminal with no action in the state.
            if (rules.size() + (hasShift ? 1 : 0) > 1) {
                std::ostringstream msg;
                msg << (hasShift ? "shift/reduce" : "reduce/reduce") << " conflict in state " << s << " on "
                    << in.symbolNames[x] << "\n  reached by: " << pathTo(static_cast<int>(s))
                    << "\n  items of the state:";
                for (int item : st.kernel)
                    msg << "\n    " << ruleText(in, itemRule[item], itemDot[item]);
                if (hasShift)
                    msg << "\n  shift " << in.symbolNames[x] << " to state " << shift->second;
                for (int r : rules)
                    msg << "\n  reduce " << ruleText(in, r) << (in.rules[r].preferred ? "   (preferred)" : "");
                std::vector<int> preferred;
                for (int r : rules) {
                    if (in.rules[r].preferred)
                        preferred.push_back(r);
                }
                if (!hasShift && preferred.size() == 1) {
                    result.resolutions.push_back(msg.str() + "\n  resolved for the preferred rule");
                    rules = preferred;
                } else {
                    result.conflicts.push_back(msg.str());
                    continue;
                }
            }
            // A lone reduce by the augmented rule becomes Accept.
            if (hasShift)
                actions.push_back({ x, LalrAction::Shift, shift->second });
            else if (rules.front() == augmentedRule)
                actions.push_back({ x, LalrAction::Accept, 0 });
            else
                actions.push_back({ x, LalrAction::Reduce, rules.front() });
        }
        result.states[s].actions = std::move(actions);
    }
    return result;
}

} // namespace omb::grammar
