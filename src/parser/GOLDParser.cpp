/*
 * Drives a table-driven LALR parser with a DFA scanner. LoadCompiledGrammar reads the tables,
 * OpenTextString or OpenFile sets the source and pushes the start token, and each Parse call then
 * returns one message: token read, reduction, accept or an error. Before scanning, PrepareScanner
 * flattens the DFA states, character sets, action tables and rule shapes into compact arrays, and
 * it rebuilds them only after the grammar or the case mode changes. Tokens and reductions of one
 * parse live in a NodeArena that Arena creates and Reset drops. The parse stack and the input
 * queue hold raw pointers into that arena.
 */
#include <ombDB2Parser/GOLDParser.h>

#include "NodeArena.h"

#include <ombDB2Parser/GPText.h>

#include <algorithm>

namespace ombparser {

// Reset runs before any grammar is loaded, so it only clears the parse state. By default a
// reduction by a single-nonterminal rule is trimmed rather than built.
GOLDParser::GOLDParser()
    : m_source(std::make_unique<LookaheadStream>())
{
    Reset();
    m_trimReductions = true;
}

GOLDParser::~GOLDParser() = default;

// Creates the current parse's arena on first use. It builds the shared snapshot of symbols, rules
// and the error and end symbols only when none exists. Reset, Clear and loading drop that snapshot
// whenever those objects change, so the next arena sees the current tables.
NodeArena *GOLDParser::Arena()
{
    if (!m_arena) {
        if (!m_grammarObjects) {
            auto grammar = std::make_shared<GrammarObjects>();
            grammar->symbols.reserve(static_cast<size_t>(m_symbols.Count()));
            for (int32_t i = 0; i < m_symbols.Count(); ++i)
                grammar->symbols.push_back(m_symbols.Member(i));
            grammar->rules.reserve(static_cast<size_t>(m_rules.Count()));
            for (int32_t i = 0; i < m_rules.Count(); ++i)
                grammar->rules.push_back(m_rules.Member(i));
            grammar->extra = { m_errorSymbol, m_endSymbol };
            m_grammarObjects = std::move(grammar);
        }
        m_arena = NodeArena::Create(m_grammarObjects);
    }
    return m_arena.get();
}

// Within a parse, whose arena exists.
Token *GOLDParser::MakeToken()
{
    return Token::MakeIn(*m_arena);
}

// Moves the top count tokens off the parse stack into a new reduction in the arena; a zero or
// negative count takes none. Example: with a stack of 5 and a count of 3, first is 2, tokens 2 to
// 4 become the reduction's children, and the stack shrinks to 2.
Reduction *GOLDParser::MakeReduction(Rule *rule, int16_t count)
{
    const size_t first = m_stack.size() - static_cast<size_t>(count > 0 ? count : 0);
    Reduction *reduction = Reduction::MakeIn(*m_arena, rule, m_stack.data() + first, count);
    m_stack.resize(first);
    return reduction;
}

std::shared_ptr<Token> GOLDParser::Share(Token *token) const
{
    // A token from elsewhere on the stacks is kept by the current parse.
    return Token::Share(token, m_arena.get());
}

// A token owned by this parse's arena gets the head symbol as a plain pointer. Any other token is
// given the shared pointer to the head instead.
void GOLDParser::SetHeadSymbol(Token *token, const Rule &rule)
{
    if (token->InArena() && NodeArena::Of(token) == m_arena.get())
        token->SetSymbol(rule.m_head.get());
    else
        token->SetParentSymbol(rule.m_head);
}

void GOLDParser::CloseFile()
{
    m_source->CloseFile();
}

// Gives a shared owner of the last queued input token, or null when none is waiting; PopInputToken
// also removes that token from the queue.
std::shared_ptr<Token> GOLDParser::CurrentToken() const
{
    return m_inputTokens.empty() ? nullptr : Share(m_inputTokens.back());
}

std::shared_ptr<Token> GOLDParser::PopInputToken()
{
    if (m_inputTokens.empty())
        return nullptr;
    auto token = Share(m_inputTokens.back());
    m_inputTokens.pop_back();
    return token;
}

// A null token is ignored. A token from outside this parse's arena is handed to the arena to keep,
// so the raw pointer queued here stays valid while that arena lives.
void GOLDParser::PushInputToken(std::shared_ptr<Token> token)
{
    if (!token)
        return;
    Token *raw = token.get();
    NodeArena *arena = Arena();
    if (!raw->InArena() || NodeArena::Of(raw) != arena)
        arena->Keep(std::move(token));
    m_inputTokens.push_back(raw);
}

// These give an answer only after a step that set m_haveReduction, that is a full reduction or an
// accept. They always refer to the token on top of the parse stack.
std::shared_ptr<Reduction> GOLDParser::CurrentReduction() const
{
    if (!m_haveReduction || m_stack.empty())
        return nullptr;
    return m_stack.back()->DataReduction();
}

std::any GOLDParser::CurrentReductionObject() const
{
    if (!m_haveReduction || m_stack.empty())
        return {};
    return m_stack.back()->Data();
}

void GOLDParser::SetCurrentReduction(std::any object)
{
    if (!m_haveReduction || m_stack.empty())
        return;
    m_stack.back()->SetData(std::move(object));
}

// Placeholder text, passed to the about-window callback only when one is set.
const std::u16string &GOLDParser::AboutWindowText()
{
    static const std::u16string text = u"Put your code to open an 'About Window' here.";
    return text;
}

void GOLDParser::ShowAboutWindow() const
{
    if (m_aboutWindow)
        m_aboutWindow(AboutWindowText());
}

// Symbols are cleared before Reset, so Reset finds no error or end symbol among them. The scanner
// is marked for rebuild, and with empty automaton tables Parse answers gpMsgNotLoadedError.
void GOLDParser::Clear()
{
    m_symbols.Clear();
    m_rules.Clear();
    m_charSets.Clear();
    // The automaton and the action tables go too: without symbols they could only
    // lead to internal errors, and an engine without tables answers "not loaded".
    m_dfaStates.Clear();
    m_lalrStates.Clear();
    m_parameters.ClearValues();
    m_expected.Clear();
    m_inputTokens.clear();
    m_scannerDirty = true;
    m_grammarObjects = nullptr;
    Reset();
}

std::u16string GOLDParser::Parameter(const std::u16string &name) const
{
    return m_parameters.Value(name);
}

int16_t GOLDParser::SymbolTableCount() const
{
    return static_cast<int16_t>(m_symbols.Count());
}

int16_t GOLDParser::RuleTableCount() const
{
    return static_cast<int16_t>(m_rules.Count());
}

std::shared_ptr<Symbol> GOLDParser::SymbolTableEntry(int16_t index) const
{
    return m_symbols.Member(index);
}

std::shared_ptr<Rule> GOLDParser::RuleTableEntry(int16_t index) const
{
    return m_rules.Member(index);
}

int16_t GOLDParser::TokenCount() const
{
    return static_cast<int16_t>(m_expected.Count());
}

std::shared_ptr<Token> GOLDParser::Tokens(int16_t index) const
{
    return m_expected.Member(index);
}

// The snapshot is cleared before and again after reading, so the next Arena call builds it from
// the newly read symbols and rules. The error and end symbols are picked up by the Reset that
// OpenTextString or OpenFile performs.
bool GOLDParser::LoadCompiledGrammar(const std::string &fileName)
{
    Reset();
    m_loadError.clear();
    m_scannerDirty = true;
    m_grammarObjects = nullptr;
    const bool loaded = ReadGrammarTables(fileName);
    m_grammarObjects = nullptr;
    return loaded;
}

// Reset closes the old stream and empties the stack before the new stream is made. The start token
// then pushed holds the start symbol and the initial LALR state, and every later goto is taken
// from it. Always returns true.
bool GOLDParser::OpenTextString(const std::u16string &text)
{
    Reset();
    // A fresh stream per source: a stream that once read a file ignores texts.
    m_source = std::make_unique<LookaheadStream>();
    m_source->SetText(text);
    PushStartToken();
    return true;
}

// Returns whether the file opened, but the start token is pushed either way.
bool GOLDParser::OpenFile(const std::string &fileName)
{
    Reset();
    m_source = std::make_unique<LookaheadStream>();
    const bool opened = m_source->OpenFile(fileName, false);
    PushStartToken();
    return opened;
}

// Searches the loaded symbols for the error and end symbols, keeping the previous ones when none
// are found, and drops the snapshot if either changed. Then it clears all per-parse state and
// releases the previous parse's arena.
void GOLDParser::Reset()
{
    const auto errorSymbol = m_errorSymbol;
    const auto endSymbol = m_endSymbol;
    for (int32_t i = 0; i < m_symbols.Count(); ++i) {
        const auto s = m_symbols.Member(i);
        if (!s)
            continue;
        if (s->Kind() == SymbolTypeError)
            m_errorSymbol = s;
        else if (s->Kind() == SymbolTypeEnd)
            m_endSymbol = s;
    }
    if (m_errorSymbol != errorSymbol || m_endSymbol != endSymbol)
        m_grammarObjects = nullptr;
    // Mode 0 compares case-sensitively and is chosen only when the parameter is exactly "True";
    // mode 1 folds case in every set lookup.
    m_compareMode = m_parameters.Value(u"Case Sensitive") == u"True" ? 0 : 1;
    m_lineNumber = 1;
    m_lastWasCR = false;
    m_currentLALR = m_initialLALRState;
    m_source->CloseFile();
    m_commentDepth = 0;
    m_haveReduction = false;
    m_expected.Clear();
    m_inputTokens.clear();
    m_stack.clear();
    m_reductionsSinceShift = 0;
    m_depthAtShift = 0;
    m_arena = nullptr;
}

void GOLDParser::PushStartToken()
{
    Arena();
    Token *start = MakeToken();
    start->SetSymbol(m_symbols.Get(m_startSymbol));
    start->SetParserState(m_initialLALRState);
    m_stack.push_back(start);
    // Setting the depth here gives the reduction limit in TakeParseStep a base before the first
    // shift; with only the start token, the base is 1.
    m_depthAtShift = static_cast<int64_t>(m_stack.size());
}

void GOLDParser::SkipLineRemainder()
{
    // Exactly one line break ends the line: an empty line after a line comment is
    // a line of its own and must be counted, so the stream's ReadLine (which takes
    // any pair of break characters as one break) is not used here.
    char16_t c = 0;
    while (m_source->PeekAt(1, c)) {
        m_source->Advance(1);
        if (c == 13) {
            char16_t next = 0;
            if (m_source->PeekAt(1, next) && next == 10)
                m_source->Advance(1);
            // A CR-LF pair was consumed whole here, so no pending CR flag is left for CountLines.
            ++m_lineNumber;
            m_lastWasCR = false;
            return;
        }
        if (c == 10) {
            ++m_lineNumber;
            m_lastWasCR = false;
            return;
        }
    }
}

void GOLDParser::CountLines(std::u16string_view text)
{
    // Carriage return, line feed and the pair of both each end one line; the pair
    // may be split between two tokens.
    for (char16_t c : text) {
        if (c == 13) {
            ++m_lineNumber;
            m_lastWasCR = true;
        } else if (c == 10) {
            // Example: "a\r\nb" counts one line, because the CR adds one and sets the flag and the
            // LF then adds none. The flag outlives the call, so a CR that ends one token and an LF
            // that starts the next also count once.
            if (!m_lastWasCR)
                ++m_lineNumber;
            m_lastWasCR = false;
        } else {
            m_lastWasCR = false;
        }
    }
}

// Any action kind outside the five listed becomes kOtherAction, which TakeParseStep's default
// branch answers as an internal error.
GOLDParser::ActionCell GOLDParser::CellOf(const LRAction &action)
{
    ActionCell cell;
    switch (action.Action()) {
    case ActionShift:
    case ActionReduce:
    case ActionGoto:
    case ActionAccept:
    case ActionError:
        cell.kind = static_cast<uint8_t>(action.Action());
        break;
    default:
        cell.kind = kOtherAction;
        break;
    }
    cell.value = action.Value();
    return cell;
}

// Returns at once unless the grammar changed or the case mode differs from the one the caches were
// built for.
void GOLDParser::PrepareScanner()
{
    if (!m_scannerDirty && m_scannerMode == m_compareMode)
        return;
    m_compactStates.assign(static_cast<size_t>(m_dfaStates.Count()), CompactState());
    for (int32_t i = 0; i < m_dfaStates.Count(); ++i) {
        const auto st = m_dfaStates.Member(i);
        if (!st)
            continue;
        auto &cs = m_compactStates[static_cast<size_t>(i)];
        cs.accept = st->AcceptSymbol();
        for (int16_t e = 0; e < st->EdgeCount(); ++e) {
            const auto edge = st->Edge(e);
            cs.edges.push_back({ edge->Characters(), edge->TargetIndex() });
        }
    }
    m_setLookup.assign(static_cast<size_t>(m_charSets.Count()), CharSetLookup());
    for (int32_t i = 0; i < m_charSets.Count(); ++i) {
        auto &lookup = m_setLookup[static_cast<size_t>(i)];
        std::u16string chars = m_charSets.Member(i);
        if (m_compareMode != 0)
            for (auto &c : chars)
                c = gptext::foldCase(c);
        // A set of 128 or more units gets a 65536-bit bitmap in 1024 words of 64. A smaller set
        // gets a sorted, deduplicated list for binary search. Both hold folded units when case is
        // ignored.
        if (chars.size() >= 128) {
            lookup.bits.assign(1024, 0);
            for (char16_t k : chars)
                lookup.bits[k >> 6] |= uint64_t(1) << (k & 63);
        } else {
            std::sort(chars.begin(), chars.end());
            chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
            lookup.sorted = std::move(chars);
        }
    }
    m_directTargets.clear();
    const size_t directCells = m_compactStates.size() * kDirectUnits;
    // The direct table keeps one row of kDirectUnits int16_t targets per DFA state. It is built
    // only up to 4M cells, about 8 MB; beyond that the table stays empty and ScanNextToken walks
    // the edges instead.
    if (directCells <= 4 * 1024 * 1024) {
        m_directTargets.assign(directCells, -1);
        // Filled from the last edge to the first, so that the first edge holding a
        // unit has the last word, as in the walk. The sets hold folded units when
        // case is ignored, so the walk's fold of the character is applied here too.
        std::vector<int16_t> byUnit(kDirectUnits);
        for (size_t st = 0; st < m_compactStates.size(); ++st) {
            std::fill(byUnit.begin(), byUnit.end(), int16_t(-1));
            const auto &edges = m_compactStates[st].edges;
            for (auto e = edges.rbegin(); e != edges.rend(); ++e) {
                if (e->set < 0 || static_cast<size_t>(e->set) >= m_setLookup.size())
                    continue;
                const auto &lookup = m_setLookup[static_cast<size_t>(e->set)];
                if (!lookup.bits.empty()) {
                    for (int32_t k = 0; k < kDirectUnits; ++k)
                        if ((lookup.bits[static_cast<size_t>(k >> 6)] >> (k & 63)) & 1)
                            byUnit[static_cast<size_t>(k)] = e->target;
                } else {
                    // The list is ascending, so the first unit at or past the direct range ends
                    // the loop.
                    for (char16_t k : lookup.sorted) {
                        if (k >= kDirectUnits)
                            break;
                        byUnit[k] = e->target;
                    }
                }
            }
            int16_t *row = &m_directTargets[st * kDirectUnits];
            for (int32_t c = 0; c < kDirectUnits; ++c) {
                // When folding carries a unit outside the direct range, that cell is filled by the
                // edge walk instead, so the row matches what EdgeTarget would give.
                const char16_t k = m_compareMode == 0 ? char16_t(c) : gptext::foldCase(char16_t(c));
                row[c] = k < kDirectUnits ? byUnit[k] : EdgeTarget(static_cast<int32_t>(st), char16_t(c));
            }
        }
    }

    // Builds one cell per pair of LALR state and symbol, only when that count is positive and at
    // most 8M. Cells without an action keep the default cell, the same cell FindAction returns
    // when a table has none.
    m_actionCells.clear();
    m_actionSymbols = m_symbols.Count();
    const int64_t cells = int64_t(m_actionSymbols) * m_lalrStates.Count();
    if (cells > 0 && cells <= 8 * 1024 * 1024) {
        m_actionCells.assign(static_cast<size_t>(cells), ActionCell());
        for (int32_t st = 0; st < m_lalrStates.Count(); ++st) {
            const LRActionTable *table = m_lalrStates.Get(st);
            if (!table)
                continue;
            // Backwards, so that the first action for a symbol has the last word.
            for (int16_t a = table->Count() - 1; a >= 0; --a) {
                const LRAction *action = table->At(a);
                const int16_t sym = action->SymbolIndex();
                if (sym >= 0 && sym < m_actionSymbols && action->GetSymbol())
                    m_actionCells[static_cast<size_t>(int64_t(st) * m_actionSymbols + sym)] = CellOf(*action);
            }
        }
    }
    // Caches each rule's symbol count and whether it is a single nonterminal, the two facts a
    // reduction needs.
    m_ruleShapes.assign(static_cast<size_t>(m_rules.Count()), RuleShape());
    for (int32_t r = 0; r < m_rules.Count(); ++r)
        if (const Rule *rule = m_rules.Get(r))
            m_ruleShapes[static_cast<size_t>(r)] = { rule->SymbolCount(), rule->IsSingleNonterminal() };
    m_scannerMode = m_compareMode;
    m_scannerDirty = false;
}

// Uses the dense table when it exists and both indexes are in range; otherwise it searches the
// state's own action list.
GOLDParser::ActionCell GOLDParser::FindAction(int16_t state, const LRActionTable &table, int16_t symbolIndex) const
{
    if (!m_actionCells.empty() && state >= 0 && symbolIndex >= 0 && symbolIndex < m_actionSymbols
        && state < m_lalrStates.Count())
        return m_actionCells[static_cast<size_t>(int64_t(state) * m_actionSymbols + symbolIndex)];
    const LRAction *action = table.At(table.ActionIndexForSymbol(symbolIndex));
    return action ? CellOf(*action) : ActionCell();
}

// A negative or unknown set contains nothing. The unit is folded first in mode 1, because the sets
// were folded when they were built.
bool GOLDParser::SetContains(int16_t set, char16_t c) const
{
    if (set < 0 || static_cast<size_t>(set) >= m_setLookup.size())
        return false;
    const char16_t k = m_compareMode == 0 ? c : gptext::foldCase(c);
    const auto &lookup = m_setLookup[static_cast<size_t>(set)];
    if (!lookup.bits.empty())
        return (lookup.bits[k >> 6] >> (k & 63)) & 1;
    return std::binary_search(lookup.sorted.begin(), lookup.sorted.end(), k);
}

// The first edge whose set contains the unit wins, and -1 means that no edge leads on.
int16_t GOLDParser::EdgeTarget(int32_t state, char16_t c) const
{
    for (const auto &edge : m_compactStates[static_cast<size_t>(state)].edges)
        if (SetContains(edge.set, c))
            return edge.target;
    return -1;
}

// Finds the longest match. At end of input it returns an end token, or null when the grammar has
// no end symbol. Example: if "a" and "ab" both accept and a space has no edge, "ab " gives
// acceptedLength 1, then 2, then stops, so the token text is "ab".
Token *GOLDParser::ScanNextToken(bool &whitespace)
{
    whitespace = false;
    if (m_source->Done()) {
        if (!m_endSymbol)
            return nullptr;
        Token *end = MakeToken();
        end->SetSymbol(m_endSymbol.get());
        end->SetText({});
        return end;
    }

    const auto stateCount = static_cast<int32_t>(m_compactStates.size());
    int32_t state = m_initialDFAState;
    int32_t length = 1;
    int32_t lastAccepting = -1;
    int32_t acceptedLength = -1;
    for (;;) {
        char16_t c = 0;
        int32_t target = -1;
        // PeekAt counts from 1, so length is the position of the next unit and, after an accepting
        // step, the match length.
        if (state >= 0 && state < stateCount && m_source->PeekAt(length, c)) {
            if (c < kDirectUnits && !m_directTargets.empty())
                target = m_directTargets[static_cast<size_t>(state) * kDirectUnits + c];
            else
                target = EdgeTarget(state, c);
        }
        // The yield callback runs once per character step, including the final step that finds no
        // edge.
        if (m_yield)
            m_yield();
        // A target outside the table ends the scan like a missing edge.
        if (target < 0 || target >= stateCount)
            break;
        if (m_compactStates[static_cast<size_t>(target)].accept != -1) {
            lastAccepting = target;
            acceptedLength = length;
        }
        state = target;
        ++length;
    }

    if (lastAccepting != -1) {
        const int16_t accept = m_compactStates[static_cast<size_t>(lastAccepting)].accept;
        const Symbol *symbol = m_symbols.Get(accept);
        if (symbol && symbol->Kind() == SymbolTypeWhitespace) {
            // Parse drops whitespace as soon as it is read, so it needs no token and
            // its characters are only looked at for line breaks. The scan above has
            // already brought them into the buffer.
            CountLines(
                std::u16string_view(m_source->m_buffer).substr(m_source->m_pos, static_cast<size_t>(acceptedLength)));
            m_source->Advance(acceptedLength);
            whitespace = true;
            return nullptr;
        }
    }

    Token *token = MakeToken();
    std::u16string text;
    // With no accepting state reached, one unit is read as an error token so the scan still moves
    // forward, and Parse reports it as a lexical error. Without an error symbol, null is returned,
    // which Parse answers as an internal error.
    if (lastAccepting == -1) {
        if (!m_errorSymbol)
            return nullptr;
        token->SetSymbol(m_errorSymbol.get());
        text = m_source->Read(1);
    } else {
        Symbol *symbol = m_symbols.Get(m_compactStates[static_cast<size_t>(lastAccepting)].accept);
        if (!symbol)
            return nullptr;
        token->SetSymbol(symbol);
        text = m_source->Read(acceptedLength);
    }
    // Lines are counted over the token's own text, so breaks inside a multi-line token still
    // advance the line number.
    CountLines(text);
    token->SetText(text);
    return token;
}

// Collects the terminal and end symbols that have a non-error action in this state, as fresh
// shared tokens outside the arena, for TokenCount and Tokens after a syntax error.
void GOLDParser::FillExpected(const LRActionTable &state)
{
    m_expected.Clear();
    for (int16_t i = 0; i < state.Count(); ++i) {
        const auto action = state.Item(i);
        const auto symbol = action->GetSymbol();
        if (!symbol || action->Action() == ActionError)
            continue;
        if (symbol->Kind() == SymbolTypeTerminal || symbol->Kind() == SymbolTypeEnd) {
            auto t = std::make_shared<Token>();
            t->SetParentSymbol(symbol);
            t->SetText({});
            m_expected.Push(std::move(t));
        }
    }
}

// Takes one LALR step for the token in state m_currentLALR. The token is not removed from the
// input queue here; Parse pops it only after a shift.
ParseStepResult GOLDParser::TakeParseStep(Token *token)
{
    // Plain pointers into the tables: they live as long as the loaded grammar, and a
    // reference count per look would cost more than the lookup itself.
    const LRActionTable *state = m_lalrStates.Get(m_currentLALR);
    const Symbol *symbol = token ? token->SymbolPointer() : nullptr;
    if (!state || !symbol)
        return ParseStepInternalError;

    const ActionCell action = FindAction(m_currentLALR, *state, symbol->TableIndex());
    // An explicit error action refuses the token just like a missing action.
    if (action.kind == kNoAction || action.kind == ActionError) {
        FillExpected(*state);
        return ParseStepSyntaxError;
    }

    m_haveReduction = false;
    m_expected.Clear();
    const int16_t value = action.value;

    switch (action.kind) {
    case ActionAccept:
        m_haveReduction = true;
        return ParseStepAccept;

    case ActionShift:
    case ActionGoto:
        // A goto met by an input token (a nonterminal the client pushed) moves to
        // its state like a shift; treating it as no outcome would loop forever.
        if (!m_lalrStates.Get(value))
            return ParseStepInternalError;
        m_currentLALR = value;
        token->SetParserState(value);
        m_stack.push_back(token);
        // A shift resets the reduction count and rebases the limit on the new stack depth.
        m_reductionsSinceShift = 0;
        m_depthAtShift = static_cast<int64_t>(m_stack.size());
        return ParseStepShift;

    case ActionReduce: {
        Rule *rule = m_rules.Get(value);
        if (!rule || !rule->m_head)
            return ParseStepInternalError;
        // A sound table shifts again after a bounded number of reductions; one
        // that does not would make Parse answer gpMsgReduction forever.
        const int64_t limit = 4 * (m_depthAtShift + 16) * (static_cast<int64_t>(m_rules.Count()) + 16);
        if (++m_reductionsSinceShift > limit)
            return ParseStepInternalError;

        const RuleShape shape = static_cast<size_t>(value) < m_ruleShapes.size()
            ? m_ruleShapes[static_cast<size_t>(value)]
            : RuleShape { rule->SymbolCount(), rule->IsSingleNonterminal() };
        const int16_t count = shape.count;
        const bool trim = m_trimReductions && shape.single;
        // The reduced tokens and one more (whose state is uncovered) must be there.
        if (m_stack.size() < static_cast<size_t>((trim ? 1 : count) + 1))
            return ParseStepInternalError;

        Token *head = nullptr;
        ParseStepResult result;
        // A trimmed rule relabels its one child with the head symbol instead of building a
        // reduction, and leaves m_haveReduction false.
        if (trim) {
            head = m_stack.back();
            m_stack.pop_back();
            SetHeadSymbol(head, *rule);
            result = ParseStepTrimmed;
        } else {
            m_haveReduction = true;
            Reduction *reduction = MakeReduction(rule, count);
            head = MakeToken();
            head->SetReduction(reduction);
            head->SetSymbol(rule->m_head.get());
            result = ParseStepReduce;
        }

        // The state now left on top of the stack decides the goto for the head symbol. A missing
        // goto, or a goto to a state that does not exist, ends as an internal error.
        const int16_t uncoveredState = m_stack.back()->ParserState();
        const LRActionTable *uncovered = m_lalrStates.Get(uncoveredState);
        const ActionCell gotoAction
            = uncovered ? FindAction(uncoveredState, *uncovered, head->TableIndex()) : ActionCell();
        if (gotoAction.kind == kNoAction || !m_lalrStates.Get(gotoAction.value))
            return ParseStepInternalError;
        m_currentLALR = gotoAction.value;
        head->SetParserState(m_currentLALR);
        m_stack.push_back(head);
        return result;
    }

    default:
        return ParseStepInternalError;
    }
}

// Runs until there is something to report, so the caller calls it again to go on. Whitespace is
// dropped as it is read, and trimmed reductions and shifts loop without returning.
GPMessageConstants GOLDParser::Parse()
{
    if (m_dfaStates.Count() == 0 || m_lalrStates.Count() == 0)
        return gpMsgNotLoadedError;
    PrepareScanner();
    Arena();

    for (;;) {
        if (m_inputTokens.empty()) {
            bool whitespace = false;
            Token *token = ScanNextToken(whitespace);
            if (whitespace)
                continue;
            if (!token)
                return gpMsgInternalError;
            const SymbolTypeConstants kind = token->Kind();
            m_inputTokens.push_back(token);
            // Comment tokens, and any token read inside a block comment, are queued without a
            // gpMsgTokenRead, so the branches below deal with them at once.
            if (kind == SymbolTypeCommentLine || kind == SymbolTypeCommentStart || m_commentDepth != 0)
                continue;
            return gpMsgTokenRead;
        }

        // Inside a block comment every token is discarded: a start nests one level deeper and an
        // end closes one level. Reaching end of input first gives gpMsgCommentError.
        if (m_commentDepth > 0) {
            const Token *token = m_inputTokens.back();
            m_inputTokens.pop_back();
            switch (token->Kind()) {
            case SymbolTypeEnd:
                return gpMsgCommentError;
            case SymbolTypeCommentStart:
                ++m_commentDepth;
                break;
            case SymbolTypeCommentEnd:
                --m_commentDepth;
                break;
            default:
                break;
            }
            continue;
        }

        Token *token = m_inputTokens.back();
        if (!token->SymbolPointer())
            return gpMsgInternalError;
        switch (token->Kind()) {
        case SymbolTypeCommentStart:
            ++m_commentDepth;
            m_inputTokens.pop_back();
            continue;
        case SymbolTypeCommentLine:
            m_inputTokens.pop_back();
            // The rest of a line comment is skipped straight from the stream and is never turned
            // into tokens.
            SkipLineRemainder();
            continue;
        case SymbolTypeError:
            return gpMsgLexicalError;
        default:
            break;
        }

        switch (TakeParseStep(token)) {
        case ParseStepAccept:
            return gpMsgAccept;
        case ParseStepShift:
            // Only a shift consumes the input token. After a full reduction the token stays
            // queued, and the next Parse call retries it in the new state.
            m_inputTokens.pop_back();
            continue;
        case ParseStepReduce:
            return gpMsgReduction;
        case ParseStepTrimmed:
            continue;
        case ParseStepSyntaxError:
            return gpMsgSyntaxError;
        case ParseStepInternalError:
        default:
            return gpMsgInternalError;
        }
    }
}

} // namespace ombparser
