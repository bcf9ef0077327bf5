#pragma once

#include "FAState.h"
#include "GPConstants.h"
#include "LRActionTable.h"
#include "LookaheadStream.h"
#include "ObjectList.h"
#include "OmbParserGlobal.h"
#include "Reduction.h"
#include "Rule.h"
#include "StringList.h"
#include "Symbol.h"
#include "Token.h"
#include "TokenStack.h"
#include "VariableList.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombparser {

class NodeArena;
struct GrammarObjects;

// Table-driven parser engine: loads a compiled grammar table (GOLD Parser Tables/v1.0),
// tokenizes with the table's DFA and parses with its LALR tables.
//
// Use: LoadCompiledGrammar, then OpenTextString (or OpenFile), then call Parse until it
// answers gpMsgAccept or an error (gpMsgNotLoadedError .. gpMsgInternalError). Between
// calls CurrentToken, CurrentReduction, CurrentLineNumber and TokenCount/Tokens tell
// what happened. Parse errors are results, never exceptions; no member shows anything.
//
// The tokens and reductions of a parse are made in memory of the parse's own, and
// what the engine gives out of it (a token, a reduction, the symbol of a token, the
// rule of a reduction) shares one reference count: keeping any one of them keeps
// the whole tree and the grammar's symbols and rules, past Reset, Clear, another
// grammar or the engine's end; the tree is released at once when the last goes.
class OMB_PARSER_EXPORT GOLDParser
{
public:
    GOLDParser();
    ~GOLDParser();
    GOLDParser(const GOLDParser &) = delete;
    GOLDParser &operator=(const GOLDParser &) = delete;

    int32_t CurrentLineNumber() const { return m_lineNumber; }
    void CloseFile();
    std::shared_ptr<Token> CurrentToken() const;
    std::shared_ptr<Token> PopInputToken();
    void PushInputToken(std::shared_ptr<Token> token);

    // After gpMsgReduction the reduction just made, after gpMsgAccept the root of the
    // tree; nullptr otherwise, and when the client put another object in its place.
    std::shared_ptr<Reduction> CurrentReduction() const;
    // The same slot as any object (an empty std::any when no reduction is available).
    std::any CurrentReductionObject() const;
    // Replaces the data of the reduction's token; it then stands in the later
    // reduction that takes that token. Ignored when no reduction is available.
    void SetCurrentReduction(std::any object);

    // The engine has no window: a host that wants an about window sets the
    // callback, which gets the text the engine offers; without one nothing happens.
    using AboutWindowHandler = std::function<void(const std::u16string &text)>;
    void SetAboutWindowHandler(AboutWindowHandler handler) { m_aboutWindow = std::move(handler); }
    void ShowAboutWindow() const;
    static const std::u16string &AboutWindowText();

    void Clear();
    bool TrimReductions() const { return m_trimReductions; }
    void SetTrimReductions(bool trim) { m_trimReductions = trim; }
    std::u16string Parameter(const std::u16string &name) const;
    int16_t SymbolTableCount() const;
    int16_t RuleTableCount() const;
    std::shared_ptr<Symbol> SymbolTableEntry(int16_t index) const;
    std::shared_ptr<Rule> RuleTableEntry(int16_t index) const;
    int16_t TokenCount() const;
    std::shared_ptr<Token> Tokens(int16_t index) const;

    // False when the file is missing, is not a grammar table, or is damaged or
    // inconsistent; LoadError then says why. Never raises.
    bool LoadCompiledGrammar(const std::string &fileName);
    const std::u16string &LoadError() const { return m_loadError; }

    bool OpenTextString(const std::u16string &text);
    // The file is read as UTF-8 text. False when it cannot be opened.
    bool OpenFile(const std::string &fileName);
    GPMessageConstants Parse();
    void Reset();

    // Called once for every character the tokenizer looks at, so that a host with
    // an event loop can keep its windows alive during a long parse. The callback
    // must not call into this engine.
    void SetYieldCallback(std::function<void()> callback) { m_yield = std::move(callback); }

private:
    struct CompactEdge
    {
        int16_t set;
        int16_t target;
    };
    struct CompactState
    {
        int16_t accept = -1;
        std::vector<CompactEdge> edges;
    };

    // Tokens and reductions of the current parse are made in its own arena, which
    // a reset leaves to the handles the client still holds.
    std::shared_ptr<NodeArena> m_arena;
    NodeArena *Arena();
    // The symbols and rules of the loaded grammar, which every parse keeps.
    std::shared_ptr<const GrammarObjects> m_grammarObjects;
    Token *MakeToken();
    // A reduction of the top count tokens of the stack, which it takes off.
    Reduction *MakeReduction(Rule *rule, int16_t count);
    // A handle on a token of the stacks.
    std::shared_ptr<Token> Share(Token *token) const;
    // A reduction's head symbol on the token that stands for it.
    void SetHeadSymbol(Token *token, const Rule &rule);

    // nullptr when no token can be made; whitespace then says whether the
    // characters read were whitespace, which needs no token.
    Token *ScanNextToken(bool &whitespace);
    ParseStepResult TakeParseStep(Token *token);
    bool ReadGrammarTables(const std::string &fileName);
    std::u16string CheckTables() const;
    void SkipLineRemainder();
    void PushStartToken();
    void PrepareScanner();
    bool SetContains(int16_t set, char16_t c) const;
    void CountLines(std::u16string_view text);
    void FillExpected(const LRActionTable &state);

    ObjectList<Symbol> m_symbols;
    ObjectList<FAState> m_dfaStates;
    StringList m_charSets;
    ObjectList<Rule> m_rules;
    ObjectList<LRActionTable> m_lalrStates;
    VariableList m_parameters;
    int16_t m_initialDFAState = 0;
    int16_t m_initialLALRState = 0;
    int16_t m_startSymbol = 0;
    std::shared_ptr<Symbol> m_errorSymbol;
    std::shared_ptr<Symbol> m_endSymbol;
    int32_t m_compareMode = 1;
    int16_t m_currentLALR = 0;
    // Tokens of the parse, or tokens from elsewhere that the parse keeps.
    std::vector<Token *> m_stack;
    std::vector<Token *> m_inputTokens;
    TokenStack m_expected;
    bool m_haveReduction = false;
    bool m_trimReductions = true;
    AboutWindowHandler m_aboutWindow;
    std::unique_ptr<LookaheadStream> m_source;
    int32_t m_lineNumber = 1;
    int32_t m_commentDepth = 0;
    bool m_lastWasCR = false;
    std::u16string m_loadError;
    std::function<void()> m_yield;

    // Guards against tables whose reductions never lead to a shift.
    int64_t m_reductionsSinceShift = 0;
    int64_t m_depthAtShift = 0;

    // The automaton and its character sets in a form the scan loop can walk
    // without reference counting; rebuilt after a load or a change of compare mode.
    bool m_scannerDirty = true;
    int32_t m_scannerMode = -1;
    std::vector<CompactState> m_compactStates;
    // Large sets as bitmaps over the 16-bit code units, small ones as sorted units,
    // so that a table of many tiny sets cannot make the engine allocate a bitmap each.
    struct CharSetLookup
    {
        std::vector<uint64_t> bits;
        std::u16string sorted;
    };
    std::vector<CharSetLookup> m_setLookup;
    // Target state per (state, code unit) for the first 256 code units, which is
    // nearly every character of SQL text: a lookup in place of a walk through the
    // state's edges and their sets. -1 where no edge takes the unit. Empty when the
    // automaton is too large for it; other units always walk the edges.
    static constexpr int32_t kDirectUnits = 256;
    std::vector<int16_t> m_directTargets;
    int16_t EdgeTarget(int32_t state, char16_t c) const;
    // The first action per (parser state, symbol), as ActionIndexForSymbol finds it,
    // in one cell: the step then reads one small array instead of following pointers
    // to objects that the growing tree pushes out of the cache. Empty when the table
    // would be unreasonably large.
    struct ActionCell
    {
        uint8_t kind = kNoAction; // ActionConstants, kNoAction, or kOtherAction
        int16_t value = 0;
    };
    static constexpr uint8_t kNoAction = 0;
    static constexpr uint8_t kOtherAction = 255;
    std::vector<ActionCell> m_actionCells;
    int32_t m_actionSymbols = 0;
    static ActionCell CellOf(const LRAction &action);
    ActionCell FindAction(int16_t state, const LRActionTable &table, int16_t symbolIndex) const;
    // Right-hand side length and whether the rule is a single nonterminal, per rule.
    struct RuleShape
    {
        int16_t count = 0;
        bool single = false;
    };
    std::vector<RuleShape> m_ruleShapes;
};

} // namespace ombparser
