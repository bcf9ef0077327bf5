// How long the parts of a parse tree live: every handle the engine gives out of a
// tree (a token, a reduction, a token's symbol, a reduction's rule) keeps the whole
// tree and the grammar it was parsed with, and nothing keeps a tree once the
// engine and the client have let go of it.

#include "ParserTestUtil.h"
#include "TestGrammars.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

using namespace ombparser;

class TokenTest : public ::testing::Test
{
protected:
    void loadArith(GOLDParser &engine)
    {
        ASSERT_TRUE(engine.LoadCompiledGrammar(dir.write("arith.cgt", arith::table()))) << u8(engine.LoadError());
    }
    static std::shared_ptr<Reduction> parseAll(GOLDParser &engine)
    {
        GPMessageConstants m;
        while ((m = engine.Parse()) == gpMsgTokenRead || m == gpMsgReduction) { }
        EXPECT_EQ(m, gpMsgAccept);
        return engine.CurrentReduction();
    }

    TempDir dir;
};

TEST_F(TokenTest, AnyOneHandleKeepsTheTreeAndItsGrammar)
{
    std::shared_ptr<Token> term;
    std::shared_ptr<Symbol> plus;
    std::shared_ptr<Rule> rule;
    std::shared_ptr<Token> b;
    {
        GOLDParser engine;
        loadArith(engine);
        engine.OpenTextString(u"a+b*(c)");
        const auto root = parseAll(engine);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->Tokens(1)->ParentSymbol(), engine.SymbolTableEntry(arith::Plus))
            << "a token's symbol is the grammar's own";
        EXPECT_EQ(root->ParentRule(), engine.RuleTableEntry(arith::ExprPlus));
        term = root->Tokens(2);
        plus = root->Tokens(1)->ParentSymbol();
        rule = term->DataReduction()->ParentRule();
        b = term->DataReduction()->Tokens(0)->DataReduction()->Tokens(0);
    }
    // The engine, its grammar and the root are gone; the pieces still read.
    EXPECT_EQ(tree(term->DataReduction()), "<Term>[<Factor>[b] * <Factor>[( <Factor>[c] )]]");
    EXPECT_EQ(u8(term->Name()), "Term");
    EXPECT_EQ(u8(plus->Text()), "'+'");
    EXPECT_EQ(u8(rule->Text()), "<Term> ::= <Term> '*' <Factor>");
    EXPECT_EQ(u8(b->DataText()), "b");
    EXPECT_EQ(u8(b->ParentSymbol()->Name()), "Id");
}

TEST_F(TokenTest, TreesOutliveResetClearAndAnotherGrammar)
{
    GOLDParser engine;
    loadArith(engine);
    engine.OpenTextString(u"x*y");
    const auto first = parseAll(engine);
    engine.Clear();
    ASSERT_TRUE(engine.LoadCompiledGrammar(dir.write("list.cgt", list::table())));
    engine.OpenTextString(u"P Q");
    const auto second = parseAll(engine);
    EXPECT_EQ(tree(first), "<Term>[<Factor>[x] * <Factor>[y]]");
    EXPECT_EQ(u8(first->Tokens(1)->Text()), "'*'");
    EXPECT_EQ(tree(second), "<List>[<Item>[P] <List>[<Item>[Q] <List>[]]]");
}

// A client's own token that goes into the tree lives as long as the tree, and a
// unit rule trimmed over it relabels it with a symbol it then keeps itself.
TEST_F(TokenTest, PushedTokenLivesWithTheTreeAndKeepsItsNewSymbol)
{
    std::shared_ptr<Reduction> root;
    std::weak_ptr<Token> pushedWeak;
    {
        GOLDParser engine;
        loadArith(engine);
        engine.OpenTextString(u"+ b");
        auto pushed = std::make_shared<Token>();
        pushed->SetParentSymbol(engine.SymbolTableEntry(arith::Factor));
        pushed->SetData(std::u16string(u"given"));
        engine.PushInputToken(pushed);
        pushedWeak = pushed;
        pushed.reset();
        root = parseAll(engine);
        engine.Clear();
    }
    EXPECT_EQ(tree(root), "<Expression>[given + <Factor>[b]]");
    const auto left = root->Tokens(0);
    EXPECT_EQ(left.get(), pushedWeak.lock().get());
    EXPECT_EQ(u8(left->Name()), "Expression") << "relabelled by the trimmed unit rules";
    EXPECT_EQ(left->Kind(), SymbolTypeNonterminal);
    root.reset();
    EXPECT_FALSE(pushedWeak.expired()) << "left still holds it";
}

TEST_F(TokenTest, TokenOfAnEarlierParseCanGoIntoTheNext)
{
    GOLDParser engine;
    loadArith(engine);
    engine.OpenTextString(u"a");
    ASSERT_EQ(engine.Parse(), gpMsgTokenRead);
    auto a = engine.PopInputToken();
    engine.OpenTextString(u"+ b");
    engine.PushInputToken(a);
    a.reset();
    auto root = parseAll(engine);
    engine.Reset();
    EXPECT_EQ(tree(root), "<Expression>[<Factor>[a] + <Factor>[b]]");
    std::weak_ptr<Reduction> weak = root;
    root.reset();
    EXPECT_TRUE(weak.expired()) << "both parses are released with the tree";
}

// What the client puts in a token's place is released with the tree; a reduction
// of the tree put back in its place must not keep the tree alive for ever.
TEST_F(TokenTest, DataOfTheClientGoesWithTheTree)
{
    struct Case
    {
        const char *name;
        bool ownReduction;
    };
    for (const Case c : { Case { "own reduction", true }, Case { "client object", false } }) {
        SCOPED_TRACE(c.name);
        GOLDParser engine;
        loadArith(engine);
        engine.OpenTextString(u"a+b");
        auto released = std::make_shared<int>(1);
        GPMessageConstants m;
        bool first = true;
        while ((m = engine.Parse()) == gpMsgTokenRead || m == gpMsgReduction) {
            if (m != gpMsgReduction || !first)
                continue;
            first = false;
            if (c.ownReduction)
                engine.SetCurrentReduction(engine.CurrentReductionObject());
            else
                engine.SetCurrentReduction(std::shared_ptr<int>(released));
        }
        ASSERT_EQ(m, gpMsgAccept);
        auto root = engine.CurrentReduction();
        if (c.ownReduction) {
            EXPECT_EQ(tree(root), "<Expression>[<Factor>[a] + <Factor>[b]]");
        } else {
            EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(root->Tokens(0)->Data()), 1);
            EXPECT_EQ(released.use_count(), 2);
        }
        std::weak_ptr<Reduction> weak = root;
        root.reset();
        engine.Reset();
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(released.use_count(), 1);
    }
}

TEST_F(TokenTest, TreeMayBeReleasedOnAnotherThreadWhileTheEngineParses)
{
    GOLDParser engine;
    loadArith(engine);
    std::u16string text = u"a";
    for (int i = 0; i < 20000; ++i)
        text += u"*(b+c)";
    engine.OpenTextString(text);
    auto root = parseAll(engine);
    ASSERT_NE(root, nullptr);
    std::thread releaser([tree = std::move(root)]() mutable { tree.reset(); });
    engine.OpenTextString(text);
    EXPECT_NE(parseAll(engine), nullptr);
    releaser.join();
}
