/*
 * Checks how grammar table files written by TableWriter are loaded into GOLDParser. TinyTable is a
 * complete one-rule table whose fields each feed one record, so a test can point one reference
 * outside its table and read the refusal message. LoaderTest writes every table to a file in a
 * temporary directory and loads it into one parser. The tests also show which departures are
 * tolerated (letter case of the header, record order, a record at the count), that a failed load
 * keeps what it read, and how the engine ends a parse whose table never lets it shift again.
 * SimpleDataBase, the record reader, is checked on its own.
 */
#include "ParserTestUtil.h"
#include "TableWriter.h"
#include "TestGrammars.h"

#include <ombDB2Parser/SimpleDataBase.h>

#include <gtest/gtest.h>

using namespace ombparser;

using Strings = std::vector<std::string>;
using A = TableWriter::Action;

namespace {

// A complete one-rule grammar (<S> ::= x) whose records the tests can spoil one at a time.
struct TinyTable
{
    // Target of tokenizer state 0 on set 0; the counts record declares two tokenizer states, so
    // only 0 and 1 are valid, and 5 is refused.
    int16_t dfaTarget = 1;
    // Symbol accepted by tokenizer state 1 (2 is x); the table has 4 symbols, so 9 is outside.
    int16_t acceptSymbol = 2;
    // Parser state reached by shifting x in state 0; states 0 to 2 exist, so 3 is outside.
    int16_t shiftTarget = 1;
    // Rule reduced in state 1 on EOF; only rule 0 exists.
    int16_t reduceRule = 0;
    // The one body symbol of rule 0; 4 equals the symbol count and so is outside.
    int16_t ruleSymbol = 2;
    // Kind written for EOF; 3 is the end kind, and any other value leaves the table without an end
    // symbol.
    int16_t endKind = 3;
    // Kind written for Error; 7 is the error kind the loader looks for.
    int16_t errorKind = 7;
    // Start state of the parser; -1 is refused.
    int16_t initialLALR = 0;
    // Switches to leave out the parameters or counts record, both of which the loader requires.
    bool withParameters = true;
    bool withCounts = true;

    std::vector<uint8_t> bytes() const
    {
        TableWriter w;
        w.header();
        if (withParameters)
            w.parameters(u"Tiny", true, 3);
        if (withCounts)
            w.counts(4, 1, 1, 2, 3);
        w.initialStates(0, initialLALR);
        w.symbol(0, u"EOF", endKind);
        w.symbol(1, u"Error", errorKind);
        w.symbol(2, u"x", 1);
        w.symbol(3, u"S", 0);
        w.charSet(0, u"x");
        w.rule(0, 3, { ruleSymbol });
        w.dfaState(0, false, 0, { { 0, dfaTarget } });
        w.dfaState(1, true, acceptSymbol, {});
        // Actions are written as {symbol, action, target}: state 0 shifts x (action 1) to state 1
        // and takes S (action 3) to state 2; state 1 reduces rule 0 (action 2) on EOF; state 2
        // accepts (action 4) on EOF.
        w.lalrState(0, { A { 2, 1, shiftTarget }, A { 3, 3, 2 } });
        w.lalrState(1, { A { 0, 2, reduceRule } });
        w.lalrState(2, { A { 0, 4, 0 } });
        return w.bytes();
    }
};

} // namespace

class LoaderTest : public ::testing::Test
{
protected:
    // Every load writes the same file name, and each new load replaces the grammar the parser had.
    bool load(const std::vector<uint8_t> &bytes) { return parser.LoadCompiledGrammar(dir.write("t.cgt", bytes)); }
    TempDir dir;
    GOLDParser parser;
};

TEST_F(LoaderTest, WriterProducesTheFormatsOwnExample)
{
    TableWriter w;
    w.initialStates(0, 0);
    // A writer used without header() emits only the records added, so the whole byte sequence of
    // one record can be compared.
    EXPECT_EQ(w.bytes(), (std::vector<uint8_t> { 0x4D, 0x03, 0x00, 0x62, 0x49, 0x49, 0x00, 0x00, 0x49, 0x00, 0x00 }));
}

TEST_F(LoaderTest, TinyTableLoadsAndParses)
{
    ASSERT_TRUE(load(TinyTable().bytes())) << u8(parser.LoadError());
    EXPECT_TRUE(parser.LoadError().empty());
    parser.OpenTextString(u"x");
    // The x token is read, then EOF as lookahead, before rule 0 is reduced and the parse accepted.
    EXPECT_EQ(trace(parser), (Strings { "tok x 'x'", "tok EOF ''", "red 0", "accept" }));
}

TEST_F(LoaderTest, HeaderIsComparedIgnoringCase)
{
    // The header is a zero-terminated UTF-16 string at the start of the file, so stepping two
    // bytes at a time until a zero unit visits the low byte of each header character.
    auto bytes = TinyTable().bytes();
    // Rewrite the header's letters in small letters ("gold parser tables/v1.0").
    for (size_t i = 0; i + 1 < bytes.size() && !(bytes[i] == 0 && bytes[i + 1] == 0); i += 2)
        if (bytes[i] >= 'A' && bytes[i] <= 'Z')
            bytes[i] = static_cast<uint8_t>(bytes[i] + 32);
    EXPECT_TRUE(load(bytes)) << u8(parser.LoadError());
}

TEST_F(LoaderTest, RecordsOutOfTheUsualOrderLoadTheSameGrammar)
{
    // The options are case sensitive and unusual record order; the trace of the same text is then
    // compared with the one from the usual order.
    ASSERT_TRUE(load(arith::table({ true, true }))) << u8(parser.LoadError());
    EXPECT_EQ(u8(parser.SymbolTableEntry(arith::Id)->Name()), "Id") << "the later record replaced the stray one";
    EXPECT_EQ(u8(parser.Parameter(u"Start Symbol")), "Expression");
    parser.OpenTextString(u"a+b*(c)");
    const Strings unusual = trace(parser);
    // Loading the usual table into the same parser replaces the first grammar, so both traces come
    // from one engine.
    ASSERT_TRUE(load(arith::table()));
    parser.OpenTextString(u"a+b*(c)");
    EXPECT_EQ(trace(parser), unusual);
    EXPECT_EQ(unusual.back(), "accept");
}

TEST_F(LoaderTest, RefusedFilesSayWhy)
{
    struct Case
    {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string why;
    };
    TableWriter wrongHeader;
    // Any header other than the expected one, here with another version, is refused like an empty
    // file.
    wrongHeader.header(u"GOLD Parser Tables/v5.0");
    TableWriter headerOnly;
    headerOnly.header();
    TableWriter badMark;
    badMark.header();
    // After the header, a byte that is not the record mark.
    badMark.rawByte('X');
    TableWriter unknownKind;
    unknownKind.header();
    unknownKind.parameters(u"U", true, 0);
    unknownKind.counts(2, 0, 0, 0, 0);
    unknownKind.symbol(0, u"Start", 0);
    // A record of kind 'Q' after valid records; the message gives the kind as the number 81.
    unknownKind.record({ TableWriter::b('Q'), TableWriter::I(1) });
    TableWriter badEntry;
    badEntry.header();
    // An entry whose type byte is 'Z'; the message gives it in hexadecimal, 0x5A.
    badEntry.record({ TableWriter::b('P'), { 'Z', 0, {} }, TableWriter::S(u"x") });

    TinyTable noParams;
    noParams.withParameters = false;
    TinyTable noCounts;
    noCounts.withCounts = false;
    TinyTable badTarget;
    badTarget.dfaTarget = 5;
    TinyTable badAccept;
    badAccept.acceptSymbol = 9;
    TinyTable badShift;
    badShift.shiftTarget = 3;
    TinyTable badReduce;
    badReduce.reduceRule = 1;
    TinyTable badRuleSymbol;
    badRuleSymbol.ruleSymbol = 4;
    TinyTable noEnd;
    // With kind 1 EOF becomes a terminal, so no symbol has the end kind, and the message mentions
    // the end of the input.
    noEnd.endKind = 1;
    TinyTable noError;
    // With kind 1 no symbol has the error kind, and the message mentions an unrecognised
    // character.
    noError.errorKind = 1;
    TinyTable badInitial;
    badInitial.initialLALR = -1;

    const std::vector<Case> cases {
        { "wrong header", wrongHeader.bytes(), "is not a grammar table file" },
        { "empty file", {}, "is not a grammar table file" },
        { "header only", headerOnly.bytes(), "no parameters record" },
        { "record mark", badMark.bytes(), "does not begin with the record mark" },
        { "unknown kind", unknownKind.bytes(), "unknown kind (81)" },
        { "unknown entry type", badEntry.bytes(), "Error on CGT read: unknown entry type 0x5A" },
        { "no parameters", noParams.bytes(), "no parameters record" },
        { "no counts", noCounts.bytes(), "no table counts record" },
        { "dfa target", badTarget.bytes(), "tokenizer state 0 leads to state 5" },
        { "accept symbol", badAccept.bytes(), "tokenizer state 1 accepts a symbol outside" },
        { "shift target", badShift.bytes(), "parser state 0 leads to state 3" },
        { "reduce rule", badReduce.bytes(), "parser state 1 reduces by rule 1" },
        { "rule symbol", badRuleSymbol.bytes(), "rule 0 names a symbol outside" },
        { "no end symbol", noEnd.bytes(), "end of the input" },
        { "no error symbol", noError.bytes(), "unrecognised character" },
        { "initial state", badInitial.bytes(), "initial parser state -1" },
    };
    // Each case loads into a fresh parser, so no earlier load affects it, and the check looks for
    // the message as a substring of LoadError.
    for (const auto &c : cases) {
        GOLDParser fresh;
        EXPECT_FALSE(fresh.LoadCompiledGrammar(dir.write(c.name + ".cgt", c.bytes))) << c.name;
        EXPECT_NE(u8(fresh.LoadError()).find(c.why), std::string::npos) << c.name << ": " << u8(fresh.LoadError());
    }
    // A missing file is refused with its own message.
    EXPECT_FALSE(parser.LoadCompiledGrammar(dir.file("does-not-exist.cgt")));
    EXPECT_NE(u8(parser.LoadError()).find("cannot be opened"), std::string::npos);
}

TEST_F(LoaderTest, UnknownRecordKindKeepsWhatWasReadBefore)
{
    TableWriter w;
    w.header();
    w.parameters(u"Partial", false, 1);
    w.counts(2, 0, 0, 0, 0);
    w.symbol(0, u"EOF", 3);
    w.symbol(1, u"Start Here", 0);
    // A 'Z' record ends the load with an error, but the parameters and symbols read before it
    // stay. Start Symbol is reported as the name of symbol 1, although the parameters record came
    // before that symbol's record.
    w.record({ TableWriter::b('Z') });
    EXPECT_FALSE(load(w.bytes()));
    EXPECT_EQ(parser.SymbolTableCount(), 2);
    EXPECT_EQ(u8(parser.SymbolTableEntry(1)->Name()), "Start Here");
    EXPECT_EQ(u8(parser.Parameter(u"Start Symbol")), "Start Here");
    EXPECT_EQ(u8(parser.Parameter(u"Case Sensitive")), "False");
}

TEST_F(LoaderTest, EveryTruncationOfATableFailsCleanly)
{
    const auto full = arith::table();
    // Every proper prefix, from zero bytes up to one byte short of the table, must be refused with
    // a message.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        GOLDParser fresh;
        const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<long>(cut));
        const bool loaded = fresh.LoadCompiledGrammar(dir.write("cut.cgt", prefix));
        ASSERT_FALSE(loaded) << "cut at " << cut;
        ASSERT_FALSE(fresh.LoadError().empty()) << "cut at " << cut;
        // Whatever was loaded must not crash a parse.
        fresh.OpenTextString(u"a+(b*c)");
        // At most 50 steps, so that a partial table whose parse never ends cannot hang the test.
        for (int i = 0; i < 50; ++i) {
            const auto m = fresh.Parse();
            if (m != gpMsgTokenRead && m != gpMsgReduction)
                break;
        }
    }
}

TEST_F(LoaderTest, SymbolAndStateRecordDetails)
{
    TinyTable t;
    auto bytes = t.bytes();
    // A symbol record at the index equal to the count is dropped; the table keeps its size.
    TableWriter extra;
    extra.symbol(4, u"Beyond", 1);
    bytes.insert(bytes.end(), extra.bytes().begin(), extra.bytes().end());
    ASSERT_TRUE(load(bytes)) << u8(parser.LoadError());
    EXPECT_EQ(parser.SymbolTableCount(), 4);
    EXPECT_EQ(parser.SymbolTableEntry(4), nullptr);

    // The arithmetic table writes one symbol with a fourth entry, and a non-accepting
    // state that still names a symbol: neither changes what is loaded.
    ASSERT_TRUE(load(arith::table()));
    EXPECT_EQ(u8(parser.SymbolTableEntry(arith::Whitespace)->Text()), "(Whitespace)");
    // A lone "-" reaches no accepting tokenizer state and comes out as an Error token of one
    // character.
    EXPECT_EQ(tokens(parser, u"-"), (Strings { "Error '-'", "EOF ''" }));
}

// SimpleDataBase reads a file of records whose header must equal FileType. Entry returns one typed
// value by index and null outside the record; RetrieveNext steps through the same entries in
// order.
TEST(SimpleDataBaseTest, ReadsRecordsEntryByEntry)
{
    TempDir dir;
    TableWriter w;
    w.header(u"Simple DataBase");
    w.record({ TableWriter::b('X'), TableWriter::B(true), TableWriter::B(false), TableWriter::E(), TableWriter::I(-2),
        TableWriter::S(u"héllo"), TableWriter::b(200) });
    w.record({});
    const std::string path = dir.write("db.bin", w.bytes());

    SimpleDataBase db;
    EXPECT_EQ(u8(db.FileType()), "Simple DataBase");
    EXPECT_TRUE(db.RetrieveDone()) << "a new object has nothing to retrieve";
    ASSERT_TRUE(db.OpenFile(path));
    EXPECT_FALSE(db.Done());
    ASSERT_TRUE(db.GetNextRecord());
    EXPECT_FALSE(db.RecordDamaged());
    ASSERT_EQ(db.EntryCount(), 7);
    EXPECT_EQ(db.Entry(0), GPValue::fromInt('X'));
    EXPECT_EQ(db.Entry(1), GPValue::fromBool(true));
    EXPECT_EQ(db.Entry(2), GPValue::fromBool(false));
    EXPECT_TRUE(db.Entry(3).isEmpty());
    EXPECT_EQ(db.Entry(4).toInt(), -2);
    EXPECT_EQ(u8(db.Entry(5).toText()), "héllo");
    EXPECT_EQ(db.Entry(6).toInt(), 200);
    // Outside the record the value is null, which differs from the empty entry at 3.
    EXPECT_TRUE(db.Entry(7).isNull());
    EXPECT_TRUE(db.Entry(-1).isNull());
    EXPECT_EQ(db.RetrieveNext().toInt(), 'X');
    // RetrieveNext starts at entry 0, and the boolean read as text gives "True".
    EXPECT_EQ(u8(db.RetrieveNext().toText()), "True");
    ASSERT_TRUE(db.GetNextRecord());
    EXPECT_EQ(db.EntryCount(), 0);
    // On a record with no entries RetrieveNext gives an empty value; Done turns true once the last
    // record has been read.
    EXPECT_TRUE(db.RetrieveNext().isEmpty());
    EXPECT_TRUE(db.Done());
    EXPECT_FALSE(db.GetNextRecord());

    // The same file is refused once the expected type no longer matches its header, "Simple
    // DataBase".
    db.SetFileType(u"Something Else");
    EXPECT_FALSE(db.OpenFile(path));
    EXPECT_FALSE(db.OpenFile(dir.file("missing")));
}

// Each table has one rule with the given body and one parser state with the given actions, so the
// parse returns to state 0 after every reduction.
TEST_F(LoaderTest, TablesThatNeverShiftAgainEndInAnInternalError)
{
    // Symbols: 0 EOF, 1 Error, 2 x, 3 S.
    auto table = [](const std::vector<int16_t> &rhs, const std::vector<A> &state0) {
        TableWriter w;
        w.header();
        w.parameters(u"Loop", true, 3);
        w.counts(4, 1, 1, 2, 1);
        w.initialStates(0, 0);
        w.symbol(0, u"EOF", 3);
        w.symbol(1, u"Error", 7);
        w.symbol(2, u"x", 1);
        w.symbol(3, u"S", 0);
        w.charSet(0, u"x");
        w.rule(0, 3, rhs);
        w.dfaState(0, false, 0, { { 0, 1 } });
        w.dfaState(1, true, 2, {});
        w.lalrState(0, state0);
        return w.bytes();
    };

    // An empty rule whose goto leads back to the same state: a reduction per call, forever.
    ASSERT_TRUE(load(table({}, { A { 0, 2, 0 }, A { 3, 3, 0 } }))) << u8(parser.LoadError());
    parser.OpenTextString(u"");
    int reductions = 0;
    GPMessageConstants m;
    while ((m = parser.Parse()) == gpMsgReduction || m == gpMsgTokenRead)
        ASSERT_LT(++reductions, 100000);
    EXPECT_EQ(m, gpMsgInternalError);

    // A unit rule that leads back to itself: with trimming the loop is inside one call.
    ASSERT_TRUE(load(table({ 3 }, { A { 0, 2, 0 }, A { 3, 3, 0 } })));
    parser.OpenTextString(u"");
    EXPECT_EQ(parser.Parse(), gpMsgTokenRead);
    EXPECT_EQ(parser.Parse(), gpMsgInternalError);

    // An explicit error action refuses the token like a missing action and is not
    // itself listed as expected.
    ASSERT_TRUE(load(table({ 2 }, { A { 2, 5, 0 }, A { 0, 4, 0 } })));
    parser.OpenTextString(u"x");
    EXPECT_EQ(trace(parser), (Strings { "tok x 'x'", "syntax" }));
    EXPECT_EQ(expectedNames(parser), (Strings { "EOF" }));
}
