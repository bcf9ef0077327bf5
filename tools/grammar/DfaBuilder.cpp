/*
 * Builds the tokenizer DFA from the token regexes. Each regex becomes a Thompson NFA fragment
 * reached by epsilon from one shared start state, and the alphabet is split into classes by every
 * set the NFA uses. Subset construction then makes one move per class. Each subset accepts the
 * symbol of its highest-priority token, Moore refinement merges equivalent states, and the
 * surviving blocks are renumbered breadth-first into states whose edges are grouped by target. Nfa
 * owns the states and the interned sets, whose ids partition and the subset loop both index.
 */
#include "DfaBuilder.h"

#include <algorithm>
#include <map>
#include <set>

namespace omb::grammar {

namespace {

// An NFA node: epsilon lists targets taken without input, edges pair a set id into Nfa::m_sets
// with a target, and token is set only on the exit state of a token's fragment.
struct NfaState
{
    std::vector<int> epsilon;
    std::vector<std::pair<int, int>> edges; // (set id, target)
    int token = -1; // index into the token list when accepting
};

class Nfa
{
public:
    explicit Nfa(bool caseSensitive)
        : m_caseSensitive(caseSensitive)
    {
    }

    // States are indices into m_states. emplace_back may reallocate, so the shown callers keep
    // indices, never references, across calls that add states.
    int newState()
    {
        m_states.emplace_back();
        return static_cast<int>(m_states.size()) - 1;
    }

    // Interns a set. In a case-insensitive grammar it is case-closed first, and equal sets share
    // one id, so each distinct set appears once in m_sets and in the signatures partition builds.
    int setId(const CharSet &raw)
    {
        CharSet set = m_caseSensitive ? raw : raw.caseClosed();
        auto [it, inserted] = m_setIds.emplace(set, static_cast<int>(m_sets.size()));
        if (inserted)
            m_sets.push_back(set);
        return it->second;
    }

    // Returns (start, end) of a fragment that matches the expression.
    std::pair<int, int> fragment(const Regex &r)
    {
        // Every case returns an entry and an exit state, and leaves the exit without outgoing
        // edges, so callers can chain or join it by epsilon.
        switch (r.kind) {
        case Regex::Kind::Chars: {
            // A single set is two states joined by one edge labelled with the set's id.
            int a = newState(), b = newState();
            m_states[a].edges.emplace_back(setId(r.chars), b);
            return { a, b };
        }
        case Regex::Kind::Concat: {
            // Chains the parts by an epsilon from each part's exit to the next part's entry. The
            // first child is read without a check, so a Concat is expected to have at least one
            // child.
            std::pair<int, int> whole = fragment(r.children.front());
            for (std::size_t i = 1; i < r.children.size(); ++i) {
                auto part = fragment(r.children[i]);
                m_states[whole.second].epsilon.push_back(part.first);
                whole.second = part.second;
            }
            return whole;
        }
        case Regex::Kind::Alternation: {
            // A fresh entry fans out by epsilon to every alternative, and each alternative's exit
            // joins one fresh exit.
            int a = newState(), b = newState();
            for (const Regex &c : r.children) {
                auto part = fragment(c);
                m_states[a].epsilon.push_back(part.first);
                m_states[part.second].epsilon.push_back(b);
            }
            return { a, b };
        }
        case Regex::Kind::Star:
        case Regex::Kind::Plus:
        case Regex::Kind::Optional: {
            // The three repetitions share the shape entry, part, exit. Star gets both the skip
            // from entry to exit and the loop from the part's exit back to its entry, Plus gets
            // only the loop, and Optional only the skip. So Plus cannot reach its exit without
            // passing the part at least once.
            int a = newState(), b = newState();
            auto part = fragment(r.children.front());
            m_states[a].epsilon.push_back(part.first);
            m_states[part.second].epsilon.push_back(b);
            if (r.kind != Regex::Kind::Plus)
                m_states[a].epsilon.push_back(b);
            if (r.kind != Regex::Kind::Optional)
                m_states[part.second].epsilon.push_back(part.first);
            return { a, b };
        }
        }
        // Reached only for a kind outside the listed cases. The two states are not connected, so
        // the fragment matches no text.
        return { newState(), newState() };
    }

    // Public so that build can attach token fragments to the start state and hand the interned
    // sets to partition; a set id indexes m_sets.
    std::vector<NfaState> m_states;
    std::vector<CharSet> m_sets;

private:
    bool m_caseSensitive;
    // Maps each interned set, after any case closure, to its index in m_sets.
    std::map<CharSet, int> m_setIds;
};

// Splits the alphabet into classes: two characters are in one class when every set
// contains both or neither. Returns the classes and, per set, the classes it covers.
void partition(
    const std::vector<CharSet> &sets, std::vector<CharSet> &classes, std::vector<std::vector<int>> &setClasses)
{
    // Each range start and each one-past-end becomes a cut, so between two consecutive cuts every
    // set holds either all characters or none. For sets [a-z] and [x-z] the cuts are a, x and the
    // character after z, giving intervals [a-w] with signature {0} and [x-z] with signature {0,1}.
    // That yields classes 0 and 1, setClasses[0] = {0,1} and setClasses[1] = {1}.
    std::set<char32_t> cuts;
    for (const CharSet &s : sets) {
        for (const auto &[a, b] : s.ranges()) {
            cuts.insert(a);
            cuts.insert(b + 1);
        }
    }
    std::map<std::vector<int>, int> bySignature;
    setClasses.assign(sets.size(), {});
    std::vector<char32_t> points(cuts.begin(), cuts.end());
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // The interval runs from this cut up to the character before the next. Testing only its
        // first character is enough, because the cuts make membership uniform inside it.
        const char32_t a = points[i], b = points[i + 1] - 1;
        std::vector<int> signature;
        for (std::size_t s = 0; s < sets.size(); ++s) {
            if (sets[s].contains(a))
                signature.push_back(static_cast<int>(s));
        }
        // Characters in no set can follow no edge, so they get no class.
        if (signature.empty())
            continue;
        // Intervals with the same signature join one class even when they are not adjacent, which
        // keeps the class count, and so every DFA row, small. setClasses gains the class only when
        // the class is first created.
        auto [it, inserted] = bySignature.emplace(signature, static_cast<int>(classes.size()));
        if (inserted) {
            classes.emplace_back();
            for (int s : signature)
                setClasses[s].push_back(it->second);
        }
        classes[it->second].add(a, b);
    }
}

} // namespace

// Every fragment hangs off one start state by epsilon. Its exit is marked with the token's
// position in tokens rather than its symbol, so priority and name can be looked up later.
std::vector<DfaState> DfaBuilder::build(const std::vector<DfaToken> &tokens, bool caseSensitive)
{
    Nfa nfa(caseSensitive);
    const int start = nfa.newState();
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        auto [a, b] = nfa.fragment(*tokens[t].regex);
        nfa.m_states[start].epsilon.push_back(a);
        nfa.m_states[b].token = static_cast<int>(t);
    }

    std::vector<CharSet> classes;
    std::vector<std::vector<int>> setClasses;
    // The partition runs only after every fragment exists, because set ids come from the whole
    // NFA.
    partition(nfa.m_sets, classes, setClasses);
    const int classCount = static_cast<int>(classes.size());

    // Epsilon closure by depth-first search. The result is sorted so that equal NFA subsets
    // compare equal as map keys, whatever order they were found in.
    auto closure = [&](std::vector<int> states) {
        std::vector<char> seen(nfa.m_states.size(), 0);
        std::vector<int> stack = states;
        for (int s : states)
            seen[s] = 1;
        while (!stack.empty()) {
            int s = stack.back();
            stack.pop_back();
            for (int t : nfa.m_states[s].epsilon) {
                if (!seen[t]) {
                    seen[t] = 1;
                    states.push_back(t);
                    stack.push_back(t);
                }
            }
        }
        std::sort(states.begin(), states.end());
        return states;
    };

    // Subset construction.
    std::map<std::vector<int>, int> ids;
    std::vector<std::vector<int>> subsets;
    std::vector<std::vector<int>> moves; // per DFA state, per class: target or -1
    // Subset 0 is the closure of the start state, so it is the initial DFA state. As d advances,
    // each subset is processed once while new subsets are appended behind it.
    subsets.push_back(closure({ start }));
    ids[subsets[0]] = 0;
    for (std::size_t d = 0; d < subsets.size(); ++d) {
        // targets[c] collects the NFA states reached on any character of class c. A class lies
        // wholly inside or wholly outside every set, so one step per class covers each of its
        // characters.
        std::vector<std::vector<int>> targets(classCount);
        for (int s : subsets[d]) {
            for (const auto &[setId, target] : nfa.m_states[s].edges) {
                for (int c : setClasses[setId])
                    targets[c].push_back(target);
            }
        }
        // -1 marks a missing move. A class with no targets creates no state, so the DFA has no
        // dead state.
        std::vector<int> row(classCount, -1);
        for (int c = 0; c < classCount; ++c) {
            if (targets[c].empty())
                continue;
            std::vector<int> next = closure(targets[c]);
            // An NFA subset seen before reuses its DFA state, which keeps the loop finite.
            auto [it, inserted] = ids.emplace(next, static_cast<int>(subsets.size()));
            if (inserted)
                subsets.push_back(next);
            row[c] = it->second;
        }
        moves.push_back(std::move(row));
    }

    // Accepted token of each subset.
    const int dfaCount = static_cast<int>(subsets.size());
    // A subset can hold the exits of several tokens. The strict > picks the highest priority and,
    // on a tie, the earliest in tokens; for example a keyword IF with priority 1 beats an
    // identifier pattern with priority 0 on the text IF.
    std::vector<int> accept(dfaCount, -1);
    for (int d = 0; d < dfaCount; ++d) {
        std::vector<int> candidates;
        for (int s : subsets[d]) {
            if (nfa.m_states[s].token >= 0)
                candidates.push_back(nfa.m_states[s].token);
        }
        if (candidates.empty())
            continue;
        int best = -1;
        for (int t : candidates) {
            if (best < 0 || tokens[t].priority > tokens[best].priority)
                best = t;
        }
        // A tie on the top priority is an error only when the tied tokens write different symbols.
        for (int t : candidates) {
            if (t != best && tokens[t].priority == tokens[best].priority && tokens[t].symbol != tokens[best].symbol)
                throw GrammarError("terminals " + tokens[best].name + " and " + tokens[t].name
                    + " accept the same text; the tokenizer cannot tell them apart");
        }
        accept[d] = tokens[best].symbol;
    }

    // Moore minimisation: split blocks until all members agree on accept symbol and on
    // the block reached by every class.
    std::vector<int> block(dfaCount);
    {
        // The first blocks group states by accept symbol, with -1 (no token) as a block of its
        // own, numbered by first appearance.
        std::map<int, int> byAccept;
        for (int d = 0; d < dfaCount; ++d)
            block[d] = byAccept.emplace(accept[d], static_cast<int>(byAccept.size())).first->second;
    }
    int blockCount = 0;
    // Each round a state's signature is its current block plus the block reached per class, so a
    // block can only split. A round that yields as many blocks as the one before split nothing,
    // and the loop stops; since blockCount starts at 0, at least two rounds run.
    while (true) {
        std::map<std::vector<int>, int> bySignature;
        std::vector<int> next(dfaCount);
        for (int d = 0; d < dfaCount; ++d) {
            std::vector<int> signature;
            signature.reserve(classCount + 1);
            signature.push_back(block[d]);
            for (int c = 0; c < classCount; ++c)
                signature.push_back(moves[d][c] < 0 ? -1 : block[moves[d][c]]);
            next[d] = bySignature.emplace(std::move(signature), static_cast<int>(bySignature.size())).first->second;
        }
        const int count = static_cast<int>(bySignature.size());
        block = std::move(next);
        if (count == blockCount)
            break;
        blockCount = count;
    }

    // Number the blocks in breadth-first order from the initial state, so it is 0.
    std::vector<int> representative(blockCount, -1);
    for (int d = 0; d < dfaCount; ++d) {
        if (representative[block[d]] < 0)
            representative[block[d]] = d;
    }
    std::vector<int> order(blockCount, -1);
    // block[0] holds the initial subset, so it is numbered 0. Only blocks this walk reaches get a
    // number, and result holds exactly those.
    std::vector<int> queue { block[0] };
    order[block[0]] = 0;
    int numbered = 1;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int d = representative[queue[q]];
        for (int c = 0; c < classCount; ++c) {
            if (moves[d][c] < 0)
                continue;
            const int b = block[moves[d][c]];
            if (order[b] < 0) {
                order[b] = numbered++;
                queue.push_back(b);
            }
        }
    }

    std::vector<DfaState> result(numbered);
    for (int b = 0; b < blockCount; ++b) {
        if (order[b] < 0)
            continue;
        const int d = representative[b];
        DfaState &state = result[order[b]];
        state.acceptSymbol = accept[d];
        // Classes that lead to one target merge into one CharSet, so each target gets one edge.
        // Classes are disjoint, so a state's edges never overlap.
        std::map<int, CharSet> byTarget;
        for (int c = 0; c < classCount; ++c) {
            if (moves[d][c] >= 0)
                byTarget[order[block[moves[d][c]]]].add(classes[c]);
        }
        for (auto &[target, chars] : byTarget)
            state.edges.push_back({ chars, target });
        // Edges are ordered by their lowest range rather than by target. front() always exists,
        // because each merged set holds at least one non-empty class.
        std::sort(state.edges.begin(), state.edges.end(),
            [](const DfaEdge &x, const DfaEdge &y) { return x.chars.ranges().front() < y.chars.ranges().front(); });
    }
    return result;
}

} // namespace omb::grammar
