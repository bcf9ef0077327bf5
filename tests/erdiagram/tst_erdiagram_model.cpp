// The relationship graph and the declared-key trace over a real catalog (SQLite
// through its ODBC driver), and the name-array helpers.
#include "ColDef.h"
#include "ERTrace.h"
#include "ErdSqliteTest.h"
#include "FKdef.h"
#include "IRelationCandidates.h"
#include "PKDef.h"
#include "RelationCandidates.h"

#include <ombRuntime/OmbError.h>
#include <ombRuntime/Windows.h>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Renders each traced node as "name@level" in the order the tracer's node list holds them, so one
// list comparison checks which tables were reached, at which level, and in what order.
QStringList nodeNames(const ERTrace &t)
{
    QStringList out;
    for (const ERDnodePtr &n : t.NodesByTable().Items())
        out << QStringLiteral("%1@%2").arg(n->Table->Name()).arg(n->Level);
    return out;
}

// Renders each registered link as "key from(cols)->to(cols)" in key-list order; the expected lists
// in the tests below depend on this exact format.
QStringList linkNames(const ERTrace &t)
{
    QStringList out;
    for (const LinkCandidatePtr &c : t.LinksByKey().Items())
        out << QStringLiteral("%1 %2(%3)->%4(%5)")
                   .arg(c->Key, c->Tbl1->Name(), c->FromCols(), c->Tbl2->Name(), c->ToCols());
    return out;
}

} // namespace

// Worked case: against A,B,C the list B,A,X,C counts 2, because the run stops at X even though C
// comes later; "a" counts 0, so names compare case-sensitively.
TEST(ERTraceNames, LeadMatchCountsTheLeadingRunFoundInTheFirstList)
{
    const QStringList abc { "A", "B", "C" };
    const struct
    {
        QStringList t;
        int expected;
    } cases[]
        = { { { "B", "A", "X", "C" }, 2 }, { { "X", "A" }, 0 }, { {}, 0 }, { { "C", "B", "A" }, 3 }, { { "a" }, 0 } };
    for (const auto &c : cases)
        EXPECT_EQ(ERTrace::SALeadMatch(abc, c.t), c.expected) << c.t.join(',').toStdString();
    // SAmemq is a plain membership test and, like SALeadMatch, tells "B" from "b".
    EXPECT_TRUE(ERTrace::SAmemq(abc, "B"));
    EXPECT_FALSE(ERTrace::SAmemq(abc, "b"));
}

// Gmax(null, 5) gives 5, and Gmax(7, null) gives an invalid QVariant, so a null second value is
// passed through. For two numbers the larger wins, whatever their order: 7 over 1, and 1 over -3.
TEST(ERTraceNames, GmaxTakesTheSecondValueWhenEitherIsNull)
{
    EXPECT_EQ(ERTrace::Gmax(QVariant(), 5).toInt(), 5);
    EXPECT_EQ(ERTrace::Gmax(7, 1).toInt(), 7);
    EXPECT_EQ(ERTrace::Gmax(-3, 1).toInt(), 1);
    EXPECT_FALSE(ERTrace::Gmax(7, QVariant()).isValid());
}

// A default candidate has zero columns, yet each column list holds one empty name, not none. Code
// that walks ColList1 or ColList2 must allow for that single empty entry.
TEST(ERTraceNames, ACandidateWithoutColumnsHasOneEmptyName)
{
    LinkCandidate c;
    EXPECT_EQ(c.Ncols(), 0);
    EXPECT_EQ(c.ColList1(), QStringList { QString() });
    EXPECT_EQ(c.ColList2(), QStringList { QString() });
    EXPECT_EQ(c.FromCols(), QString());
    EXPECT_FALSE(c.IsUnique());
    EXPECT_EQ(c.Constraint(), nullptr);
}

// A second Add under an existing key returns false and keeps the first value, so 3 never appears.
// Remove on a key that is gone returns false, and Item on an unknown key gives the type's default
// value, here 0.
TEST(ERTraceNames, KeyedListKeepsOrderIgnoresASecondKeyAndRemoves)
{
    KeyedList<int> l;
    EXPECT_TRUE(l.Add("b", 1));
    EXPECT_TRUE(l.Add("a", 2));
    EXPECT_FALSE(l.Add("b", 3));
    EXPECT_TRUE(l.Add("B", 4)) << "keys compare exactly";
    EXPECT_EQ(l.Items(), (QList<int> { 1, 2, 4 }));
    EXPECT_TRUE(l.Remove("a"));
    EXPECT_FALSE(l.Remove("a"));
    EXPECT_EQ(l.Keys(), (QStringList { "b", "B" }));
    EXPECT_EQ(l.Item("zz"), 0);
}

using ERTraceTest = ErdSqliteTest;

// NextKey draws from a counter that Clear resets, so link keys such as k0 and k1 depend only on
// the order of registration within one build.
TEST_F(ERTraceTest, AFreshTracerIsEmptyAndKeysCountFromZero)
{
    ERTrace t;
    EXPECT_EQ(t.NodesByTable().Count(), 0);
    EXPECT_EQ(t.MinLevel(), 0);
    EXPECT_EQ(t.MaxLevel(), 0);
    EXPECT_EQ(t.NextKey(), "k0");
    EXPECT_EQ(t.NextKey(), "k1");
    t.Clear();
    EXPECT_EQ(t.NextKey(), "k0");
}

// Traced from bin, the warehouse that bin refers to is placed one level below the root (-1) and
// the stock that refers to bin one level above (+1). Tracing fires once for each table, in the
// order the tables are expanded.
TEST_F(ERTraceTest, TheChainTracedFromTheMiddleLiesInThreeLevels)
{
    ERTrace t;
    QStringList traced;
    QObject::connect(&t, &ERTrace::Tracing, [&](const TableDefPtr &table) { traced << table->Name(); });
    t.Build(table("bin"), ERTrace::FullDepth);
    EXPECT_EQ(nodeNames(t), (QStringList { "bin@0", "warehouse@-1", "stock@1" }));
    EXPECT_EQ(traced, (QStringList { "bin", "warehouse", "stock" }));
    EXPECT_EQ(t.MinLevel(), -1);
    EXPECT_EQ(t.MaxLevel(), 1);
    // Each key registered once, by the table that came into the graph later.
    EXPECT_EQ(
        linkNames(t), (QStringList { "k0 bin(wh_no)->warehouse(wh_no)", "k1 stock(wh_no,bin_no)->bin(wh_no,bin_no)" }));
    // k1 pairs both columns of bin's key, which is why it counts as unique.
    const LinkCandidatePtr k1 = t.GetLink("k1");
    ASSERT_TRUE(k1);
    EXPECT_EQ(k1->ReasonCode, "Relational constraint");
    EXPECT_TRUE(k1->IsUnique()) << "covers the whole key";
    // LinksByOD is directional: stock is the origin and bin the destination, so asking the other
    // way round finds nothing.
    EXPECT_EQ(t.LinksByOD(table("stock"), table("bin")).size(), 1);
    EXPECT_TRUE(t.LinksByOD(table("bin"), table("stock")).isEmpty());
    EXPECT_TRUE(t.DisConnectedNodes().isEmpty());
}

// ping and its partner refer to each other. Each table is expanded at most once, so the cycle
// yields two nodes, one link per key, and a bounded number of Tracing signals.
TEST_F(ERTraceTest, TablesReferringToEachOtherAreExpandedOnceAndGiveTwoLinks)
{
    ERTrace t;
    int tracing = 0;
    QObject::connect(&t, &ERTrace::Tracing, [&] { ++tracing; });
    t.Build(table("ping"), ERTrace::FullDepth);
    EXPECT_EQ(t.NodesByTable().Count(), 2);
    EXPECT_EQ(t.LinksByKey().Count(), 2);
    EXPECT_LE(tracing, 4) << "a cycle of keys ends";
}

TEST_F(ERTraceTest, DepthZeroAndATableWithoutKeysGiveOneNode)
{
    for (const char *name : { "bin", "lonely" }) {
        ERTrace t;
        int tracing = 0;
        QObject::connect(&t, &ERTrace::Tracing, [&] { ++tracing; });
        // bin is built with depth 0, so its keys are never followed; lonely gets full depth but
        // has no keys. Both cases must stop at the root, at level 0, after one Tracing signal.
        t.Build(table(name), std::strcmp(name, "bin") == 0 ? 0 : ERTrace::FullDepth);
        EXPECT_EQ(nodeNames(t), QStringList { QStringLiteral("%1@0").arg(name) });
        EXPECT_EQ(tracing, 1);
        EXPECT_EQ(t.LinksByKey().Count(), 0);
    }
}

// Removing bin takes k0, where bin is the origin, and k1, where bin is the destination, announcing
// each through linkRemoving. That leaves warehouse and stock unlinked, so RemoveDisconnectedNodes
// drops both and reports 2.
TEST_F(ERTraceTest, RemovingANodeTakesItsLinksInBothDirections)
{
    ERTrace t;
    t.Build(table("bin"), ERTrace::FullDepth);
    QStringList removed;
    QObject::connect(&t, &ERTrace::linkRemoving, [&](const LinkCandidatePtr &c) { removed << c->Key; });
    // RemoveNode takes a qualified table name; an unknown name returns false and changes nothing.
    EXPECT_FALSE(t.RemoveNode("nowhere"));
    EXPECT_TRUE(t.RemoveNode(qual("bin")));
    EXPECT_EQ(removed, (QStringList { "k0", "k1" }));
    EXPECT_FALSE(t.hasLinksByOrg(qual("bin")));
    EXPECT_FALSE(t.hasLinksByDst(qual("bin")));
    EXPECT_FALSE(t.hasLinksByOrg(qual("stock")));
    EXPECT_EQ(t.LinksByKey().Count(), 0);
    EXPECT_EQ(t.RemoveDisconnectedNodes(), 2);
    EXPECT_EQ(t.NodesByTable().Count(), 0);
    t.RemoveLink(LinkCandidate::create()); // neither drawn nor registered: nothing happens
}

// PKmatch pairs visit.wh_no with the warehouse's primary key by column name and leaves ReasonCode
// empty. It returns null when the source has no matching column (lonely) and when the target has
// no primary key.
TEST_F(ERTraceTest, KeyMatchesPairColumnsByNameAndSameLinksAreRecognised)
{
    ERTrace t;
    const LinkCandidatePtr pk = t.PKmatch(table("visit"), table("warehouse"));
    ASSERT_TRUE(pk);
    EXPECT_EQ(pk->FromCols(), "wh_no");
    EXPECT_EQ(pk->ToCols(), "wh_no");
    EXPECT_EQ(pk->ReasonCode, QString());
    EXPECT_TRUE(pk->IsUnique());
    EXPECT_EQ(t.PKmatch(table("lonely"), table("warehouse")), nullptr);
    EXPECT_EQ(t.PKmatch(table("visit"), table("lonely")), nullptr) << "no primary key";
    // IXmatch does the same against one named key, here the warehouse index wh_by_name, pairing
    // visit.wh_name.
    const KeyDefPtr byName = table("warehouse")->Keys().Item(QStringLiteral("wh_by_name"));
    ASSERT_TRUE(byName);
    const LinkCandidatePtr ix = t.IXmatch(table("visit"), byName);
    ASSERT_TRUE(ix);
    EXPECT_EQ(ix->FromCols(), "wh_name");
    EXPECT_TRUE(ix->IsUnique());

    // Both swaps index two columns, so this key must have at least two pairs. Swapping Cols1 and
    // Cols2 together keeps each pair aligned, so IsSameLink ignores pair order; dropping the last
    // pair gives a different link that no longer covers the whole key.
    LinkCandidate ab, ba;
    ab.LoadFKDef(table("stock")->Foreignkeys().Item(1));
    ba = ab;
    std::swap(ba.Cols1[0], ba.Cols1[1]);
    std::swap(ba.Cols2[0], ba.Cols2[1]);
    EXPECT_TRUE(ERTrace::IsSameLink(ab, ba));
    LinkCandidate other = ab;
    other.Cols1.removeLast();
    other.Cols2.removeLast();
    EXPECT_FALSE(ERTrace::IsSameLink(ab, other));
    EXPECT_FALSE(other.IsUnique()) << "one of the two key columns";
}

// A Build started from inside a Tracing handler throws OmbError number 15100. The handler then
// calls stop, which makes the outer Build throw as well. Afterwards busy is false and a new Build
// runs normally.
TEST_F(ERTraceTest, ASecondTraceFromAnEventIsRefusedAndStopEndsTheTrace)
{
    ERTrace t;
    bool refused = false;
    QObject::connect(&t, &ERTrace::Tracing, [&] {
        // Guards against retrying the nested Build on later Tracing signals once the refusal has
        // been seen.
        if (refused)
            return;
        try {
            t.Build(table("ping"), 1);
        } catch (const OmbError &e) {
            refused = e.number() == 15100;
        }
        t.stop();
    });
    EXPECT_THROW(t.Build(table("bin"), ERTrace::FullDepth), OmbError);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(t.busy());
    t.Build(table("lonely"), 1);
    EXPECT_EQ(t.NodesByTable().Count(), 1) << "the tracer works again after a stop";
}

namespace {

// Records "source count" for each call and then deletes itself, so each instance the factory makes
// serves one ShowCandidates call. shown is static so that the record outlives the instance.
struct RecordingSheet : IRelationCandidates
{
    static inline QStringList shown;
    void ShowCandidates(const TableDefPtr &source, const L2Coll<LinkCandidatePtr> &candidates) override
    {
        shown << QStringLiteral("%1 %2").arg(source->Name()).arg(candidates.FullCount());
        delete this;
    }
};

} // namespace

// handOn returns false while no factory is registered. The factory is tied to owner, so leaving
// the inner scope destroys owner and withdraws the factory again.
TEST_F(ERTraceTest, CandidatesGoToTheSheetOnlyWhileOneIsRegistered)
{
    L2Coll<LinkCandidatePtr> candidates;
    auto c = LinkCandidate::create();
    c->Tbl1 = table("visit");
    c->Tbl2 = table("warehouse");
    // Filed under the warehouse's qualified name, so FullCount is 1 and the sheet records "visit
    // 1".
    candidates.Add(c, qual("warehouse"), "p1");
    EXPECT_FALSE(RelationCandidates::available());
    EXPECT_FALSE(RelationCandidates::handOn(table("visit"), candidates));
    {
        QObject owner;
        Windows::registerFactory<IRelationCandidates>(
            []() -> IRelationCandidates * { return new RecordingSheet; }, &owner);
        EXPECT_TRUE(RelationCandidates::available());
        EXPECT_TRUE(RelationCandidates::handOn(table("visit"), candidates));
        EXPECT_EQ(RecordingSheet::shown, QStringList { "visit 1" });
    }
    EXPECT_FALSE(RelationCandidates::available()) << "gone with its owner";
}

// tag's key refers to warehouse.wh_name rather than the primary key, and the traced link must pair
// exactly that column.
TEST_F(ERTraceTest, AKeyReferringToAUniqueColumnPairsWithThatColumn)
{
    ASSERT_TRUE(m_exec->execAll({ "create table tag (tag_no integer primary key, wh_name varchar(30) references "
                                  "warehouse(wh_name))" }))
        << m_exec->lastError().toStdString();
    ERTrace t;
    t.Build(table("tag"), ERTrace::FullDepth);
    const QList<LinkCandidatePtr> links = t.LinksByOD(table("tag"), table("warehouse"));
    ASSERT_EQ(links.size(), 1);
    const LinkCandidatePtr c = links.first();
    EXPECT_EQ(c->FromCols(), "wh_name");
    EXPECT_EQ(c->ToCols(), "wh_name") << "not the primary key's wh_no";
}
