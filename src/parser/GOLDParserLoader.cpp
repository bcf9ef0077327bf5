// Reading a compiled grammar table into the engine's tables.

#include <ombDB2Parser/GOLDParser.h>

#include <ombDB2Parser/GPText.h>
#include <ombDB2Parser/SimpleDataBase.h>

#include <cstdio>

namespace ombparser {

namespace {

const char16_t kTableHeader[] = u"GOLD Parser Tables/v1.0";

std::u16string u16(const std::string &s)
{
    return gptext::fromUtf8(s);
}

std::u16string num(long long v)
{
    return gptext::number(v);
}

} // namespace

bool GOLDParser::ReadGrammarTables(const std::string &fileName)
{
    // Registers every parameter name before any record is read, so that the "Start Symbol" lookup
    // after the loop finds an entry even when the file holds no 'P' record.
    for (const char16_t *name : { u"Name", u"Version", u"Author", u"About", u"Case Sensitive", u"Start Symbol" })
        m_parameters.Add(name);

    SimpleDataBase db;
    db.SetFileType(kTableHeader);
    // When opening fails, a second plain fopen tells the two causes apart: if the file opens, it
    // exists but its header did not match kTableHeader; otherwise it could not be opened at all.
    if (!db.OpenFile(fileName)) {
        if (std::FILE *f = std::fopen(fileName.c_str(), "rb")) {
            std::fclose(f);
            m_loadError = u16(fileName) + u" is not a grammar table file (the header is not \"" + kTableHeader + u"\")";
        } else {
            m_loadError = u"The grammar table file " + u16(fileName) + u" cannot be opened";
        }
        return false;
    }

    bool success = true;
    bool sawCounts = false;
    int recordNumber = 0;
    try {
        // The loop stops at the first bad record, and recordNumber is 1-based so that the error
        // messages name the record that failed.
        while (!db.Done() && success) {
            ++recordNumber;
            if (!db.GetNextRecord()) {
                m_loadError = u"Record " + num(recordNumber) + u" does not begin with the record mark 'M'";
                success = false;
                break;
            }
            if (db.RecordDamaged()) {
                m_loadError = u"Record " + num(recordNumber) + u": " + u16(db.RecordDamage());
                success = false;
                break;
            }
            // The first field of each record is its kind, held as a character code: 'P' is 80, so
            // a kind of 80 selects the parameters case.
            const int16_t kind = db.RetrieveNext().toInt();
            switch (kind) {
            case 'P': {
                // A 'P' record carries its five text parameters in this fixed order, followed by
                // the start symbol's index.
                for (const char16_t *name : { u"Name", u"Version", u"Author", u"About", u"Case Sensitive" })
                    m_parameters.SetValue(std::u16string(name), db.RetrieveNext().toText());
                m_startSymbol = db.RetrieveNext().toInt();
                // The start symbol is kept here as a numeric index and is swapped for the symbol's
                // name once the symbol table is filled.
                m_parameters.SetValue(std::u16string(u"Start Symbol"), num(m_startSymbol));
                break;
            }
            case 'T':
                // The 'T' record sizes all five tables; sawCounts only records that it appeared,
                // not that it came before the records that fill the tables.
                m_symbols.ReDimension(db.RetrieveNext().toInt());
                m_charSets.ReDimension(db.RetrieveNext().toInt());
                m_rules.ReDimension(db.RetrieveNext().toInt());
                m_dfaStates.ReDimension(db.RetrieveNext().toInt());
                m_lalrStates.ReDimension(db.RetrieveNext().toInt());
                sawCounts = true;
                break;
            case 'I':
                m_initialDFAState = db.RetrieveNext().toInt();
                m_initialLALRState = db.RetrieveNext().toInt();
                break;
            case 'S': {
                auto symbol = std::make_shared<Symbol>();
                const int16_t index = db.RetrieveNext().toInt();
                symbol->SetName(db.RetrieveNext().toText());
                symbol->SetKind(db.RetrieveNext().toInt());
                // This field is read and discarded so that the next record starts at the right
                // position.
                db.RetrieveNext();
                symbol->SetTableIndex(index);
                m_symbols.SetMember(index, std::move(symbol));
                break;
            }
            case 'C': {
                const int16_t index = db.RetrieveNext().toInt();
                m_charSets.SetMember(index, db.RetrieveNext().toText());
                break;
            }
            case 'R': {
                auto rule = std::make_shared<Rule>();
                const int16_t index = db.RetrieveNext().toInt();
                rule->SetTableIndex(index);
                // The head and body symbols are looked up in m_symbols as each rule is read, so
                // the 'S' records must come before the 'R' records for these lookups to find their
                // symbols.
                rule->SetRuleNonterminal(m_symbols.Member(db.RetrieveNext().toInt()));
                // This field before the list of body symbols is skipped.
                db.RetrieveNext();
                while (!db.RetrieveDone())
                    rule->AddSymbol(m_symbols.Member(db.RetrieveNext().toInt()));
                m_rules.SetMember(index, std::move(rule));
                break;
            }
            case 'D': {
                auto state = std::make_shared<FAState>();
                const int16_t index = db.RetrieveNext().toInt();
                const bool accepting = db.RetrieveNext().toBool();
                const int16_t acceptSymbol = db.RetrieveNext().toInt();
                // A state that does not accept stores -1, which CheckTables allows as the one
                // value below a valid symbol index.
                state->SetAcceptSymbol(accepting ? acceptSymbol : int16_t(-1));
                db.RetrieveNext();
                // Each edge is three fields: a character-set index, a target state and a field
                // that is discarded; the set index is passed on as its decimal text.
                while (!db.RetrieveDone()) {
                    const int16_t set = db.RetrieveNext().toInt();
                    const int16_t target = db.RetrieveNext().toInt();
                    state->AddEdge(num(set), target);
                    db.RetrieveNext();
                }
                m_dfaStates.SetMember(index, std::move(state));
                break;
            }
            case 'L': {
                auto table = std::make_shared<LRActionTable>();
                const int16_t index = db.RetrieveNext().toInt();
                db.RetrieveNext();
                while (!db.RetrieveDone()) {
                    auto symbol = m_symbols.Member(db.RetrieveNext().toInt());
                    // The action code is cast without a range check here; CheckTables rejects
                    // codes it does not know.
                    const auto action = static_cast<ActionConstants>(db.RetrieveNext().toInt());
                    const int16_t value = db.RetrieveNext().toInt();
                    table->AddItem(std::move(symbol), action, value);
                    db.RetrieveNext();
                }
                m_lalrStates.SetMember(index, std::move(table));
                break;
            }
            default:
                m_loadError = u"Record " + num(recordNumber) + u" is of an unknown kind (" + num(kind) + u")";
                success = false;
                break;
            }
        }
    } catch (const std::exception &e) {
        // Any exception from reading or converting a field ends the load, and its message is
        // prefixed with the number of the record being read.
        m_loadError = u"Record " + num(recordNumber) + u": " + u16(e.what());
        success = false;
    }

    // The parameter holds the start symbol's index until here; clients see its name.
    int16_t startIndex = 0;
    // The parameter is parsed here rather than m_startSymbol being trusted; if no 'P' record
    // stored a number in it, parsing fails and haveStartIndex is false.
    const bool haveStartIndex = gptext::parseInt16(m_parameters.Value(std::u16string(u"Start Symbol")), startIndex);
    const auto startSymbol = haveStartIndex ? m_symbols.Member(startIndex) : nullptr;
    // This replacement runs even after a failure, so the parameter shows the start symbol's name
    // whenever that symbol was loaded.
    if (startSymbol)
        m_parameters.SetValue(std::u16string(u"Start Symbol"), startSymbol->Name());
    // Only the first missing piece is reported, and only when the loop itself succeeded, so a
    // record error from the loop is never overwritten.
    if (success && !haveStartIndex) {
        m_loadError = u"The grammar table has no parameters record";
        success = false;
    } else if (success && !sawCounts) {
        m_loadError = u"The grammar table has no table counts record";
        success = false;
    } else if (success && !startSymbol) {
        m_loadError = u"The start symbol " + num(startIndex) + u" is not in the symbol table";
        success = false;
    }

    // The file is closed and the scanner is marked dirty whatever the outcome, because the tables
    // may already have been partly replaced.
    db.CloseFile();
    m_scannerDirty = true;

    if (success) {
        // CheckTables returns an empty string when the tables are consistent, so an empty
        // m_loadError means success.
        m_loadError = CheckTables();
        success = m_loadError.empty();
    }
    return success;
}

// The parse trusts every index in the tables; a table that breaks that trust is
// refused here rather than found out in the middle of a parse.
std::u16string GOLDParser::CheckTables() const
{
    // These counts are the sizes set by the 'T' record; every index check below is made against
    // them.
    const int32_t symbols = m_symbols.Count();
    const int32_t rules = m_rules.Count();
    const int32_t dfa = m_dfaStates.Count();
    const int32_t lalr = m_lalrStates.Count();
    const std::u16string bad = u"The grammar table is inconsistent: ";

    bool haveEnd = false;
    bool haveError = false;
    // Every symbol slot must be filled, and at least one symbol of the end kind and one of the
    // error kind must be present.
    for (int32_t i = 0; i < symbols; ++i) {
        const auto s = m_symbols.Member(i);
        if (!s)
            return bad + u"symbol " + num(i) + u" is missing";
        haveEnd = haveEnd || s->Kind() == SymbolTypeEnd;
        haveError = haveError || s->Kind() == SymbolTypeError;
    }
    if (!haveEnd)
        return bad + u"no symbol marks the end of the input";
    if (!haveError)
        return bad + u"no symbol stands for an unrecognised character";
    // An empty tokenizer table or parser table is refused before the initial-state bounds are
    // checked against it.
    if (dfa == 0 || lalr == 0)
        return bad + u"it has no tokenizer or no parser states";
    if (m_initialDFAState < 0 || m_initialDFAState >= dfa)
        return bad + u"the initial tokenizer state " + num(m_initialDFAState) + u" does not exist";
    if (m_initialLALRState < 0 || m_initialLALRState >= lalr)
        return bad + u"the initial parser state " + num(m_initialLALRState) + u" does not exist";

    for (int32_t i = 0; i < rules; ++i) {
        const auto r = m_rules.Member(i);
        if (!r)
            return bad + u"rule " + num(i) + u" is missing";
        if (!r->RuleNonterminal())
            return bad + u"rule " + num(i) + u" has no head symbol";
        // A null body symbol means the rule record named an index for which the symbol table held
        // no symbol at load time.
        for (int16_t k = 0; k < r->SymbolCount(); ++k)
            if (!r->Symbols(k))
                return bad + u"rule " + num(i) + u" names a symbol outside the symbol table";
    }
    for (int32_t i = 0; i < dfa; ++i) {
        const auto st = m_dfaStates.Member(i);
        if (!st)
            return bad + u"tokenizer state " + num(i) + u" is missing";
        // The valid range runs from -1 to symbols - 1: with 10 symbols, an accept value of 10 is
        // refused while -1 means the state does not accept.
        if (st->AcceptSymbol() < -1 || st->AcceptSymbol() >= symbols)
            return bad + u"tokenizer state " + num(i) + u" accepts a symbol outside the symbol table";
        for (int16_t e = 0; e < st->EdgeCount(); ++e) {
            // Each edge target must be a tokenizer state, so it is checked against dfa and not
            // against the symbol count.
            const int16_t target = st->Edge(e)->TargetIndex();
            if (target < 0 || target >= dfa)
                return bad + u"tokenizer state " + num(i) + u" leads to state " + num(target)
                    + u", which does not exist";
        }
    }
    for (int32_t i = 0; i < lalr; ++i) {
        const auto table = m_lalrStates.Member(i);
        if (!table)
            return bad + u"parser state " + num(i) + u" is missing";
        for (int16_t k = 0; k < table->Count(); ++k) {
            const auto a = table->Item(k);
            if (!a->GetSymbol())
                return bad + u"parser state " + num(i) + u" has an action for a symbol outside the symbol table";
            // Shift and goto values index parser states, reduce values index rules, and accept and
            // error carry no value that needs checking.
            switch (a->Action()) {
            case ActionShift:
            case ActionGoto:
                if (a->Value() < 0 || a->Value() >= lalr)
                    return bad + u"parser state " + num(i) + u" leads to state " + num(a->Value())
                        + u", which does not exist";
                break;
            case ActionReduce:
                if (a->Value() < 0 || a->Value() >= rules)
                    return bad + u"parser state " + num(i) + u" reduces by rule " + num(a->Value())
                        + u", which does not exist";
                break;
            case ActionAccept:
            case ActionError:
                break;
            default:
                // This also catches the unchecked casts made while reading 'L' records.
                return bad + u"parser state " + num(i) + u" has an action of unknown kind " + num(a->Action());
            }
        }
    }
    // An empty string tells ReadGrammarTables that every check passed.
    return {};
}

} // namespace ombparser
