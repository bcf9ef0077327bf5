// Catalog pieces that need no database: keyed collections, sorting, IN clauses,
// the two-level collection, the recordset snapshot, match names and predicates.
#include "CatalogCollection.h"
#include "CatalogModel.h"
#include "CatalogSql.h"
#include "CatalogUtilities.h"
#include "ColDef.h"
#include "KeyColTemp.h"
#include "KeyDef.h"
#include "L2Coll.h"
#include "RSAbstract.h"
#include "ScopedSession.h"
#include "TableDef.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <gtest/gtest.h>

namespace {

// The smallest item the collection tests need: a name to compare against after adds, removals and
// sorts.
struct Named
{
    QString name;
};
using NamedPtr = std::shared_ptr<Named>;

// Items are shared pointers, so a lookup that fails can be checked as nullptr.
NamedPtr named(const QString &n)
{
    return std::make_shared<Named>(Named { n });
}

// Returns the names in the collection's own iteration order, so a single comparison checks both
// the contents and the order after adds, removals and sorts; it serves either key policy through
// the template parameter.
template <CatalogKeys Keys> QStringList names(const CatalogCollection<NamedPtr, Keys> &c)
{
    QStringList out;
    for (const NamedPtr &n : c)
        out << n->name;
    return out;
}

// A Session of its own with mode, separator and skip count, for the tests that read them.
class SessionScope
{
public:
    // The ScopedSession member is built before this body runs, so these setters act on the session
    // it holds. The skip count is narrowed to qint16 to fit SkipCharCount.
    SessionScope(bool as400, const QString &separator, int skip)
    {
        m_session->setAS400SpecificMode(as400);
        m_session->setCatalogSeparator(separator);
        m_session.changeOptions([skip](SessionOptions &o) { o.SkipCharCount = qint16(skip); });
    }

private:
    ScopedSession m_session;
};

} // namespace

// Tables and columns: DB2 keeps MIXED and "mixed" apart, so the twin is an item
// of its own; the exact key wins a lookup, any other spelling finds the first.
TEST(CatalogCollectionTest, CaseTwinsAreItemsOfTheirOwn)
{
    // Under CaseTwins the keys "MIXED" and "mixed" are distinct, so three items are stored, in the
    // order they were added.
    CatalogCollection<NamedPtr, CatalogKeys::CaseTwins> c;
    c.Add(named("MIXED"), "MIXED");
    c.Add(named("mixed"), "mixed");
    c.Add(named("AFTER"), "AFTER");
    EXPECT_EQ(names(c), (QStringList { "MIXED", "mixed", "AFTER" }));
    EXPECT_EQ(c.Item("MIXED")->name, "MIXED");
    EXPECT_EQ(c.Item("mixed")->name, "mixed");
    // "Mixed" matches no key exactly, so the lookup falls back to the first item added whose key
    // matches regardless of case.
    EXPECT_EQ(c.Item("Mixed")->name, "MIXED") << "no exact key: the first added";
    EXPECT_EQ(c.Item("after")->name, "AFTER");
    EXPECT_THROW(c.Add(named("again"), "mixed"), OmbError) << "the exact key twice is refused";

    // The exact key removes "MIXED" only; afterwards "mixed" is the only case-insensitive match
    // for "MIXED" and "Mixed", so Contains stays true and a second Remove("MIXED") takes the twin.
    c.Remove("MIXED");
    EXPECT_EQ(c.Item("Mixed")->name, "mixed") << "the twin left answers the other spellings";
    EXPECT_TRUE(c.Contains("MIXED"));
    c.Remove("MIXED");
    EXPECT_FALSE(c.Contains("mixed"));
    EXPECT_EQ(names(c), (QStringList { "AFTER" }));
    // "mixed2" lands at position 2, after AFTER; removing by position also frees its key, so a
    // later Remove by that key throws.
    c.Add(named("mixed2"), "mixed");
    c.Remove(2);
    EXPECT_FALSE(c.Contains("MIXED"));
    EXPECT_THROW(c.Remove("mixed"), OmbError);

    // A one-item collection still comes back from SortCollection holding that item.
    const auto sorted = SortCollection(c, [](const NamedPtr &n) { return n->name; });
    EXPECT_EQ(names(sorted), (QStringList { "AFTER" }));
}

TEST(CatalogCollectionTest, KeysIgnoreCaseRefuseDuplicatesAndNumbersArePositions)
{
    // The default key policy ignores case, so "Customer" collides with "CUSTOMER".
    CatalogCollection<NamedPtr> c;
    c.Add(named("CUSTOMER"), "CUSTOMER");
    // Positions are 1-based: the unkeyed item sits at position 2, and Remove(1 + 1) drops it
    // before "orders" is added.
    c.Add(named("second unkeyed"));
    c.Remove(1 + 1);
    c.Add(named("orders"), "orders");
    c.Add(named("unkeyed"));
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Item("customer")->name, "CUSTOMER");
    EXPECT_EQ(c.Item("ORDERS")->name, "orders");
    // Position 0 and Count()+1 fall outside 1..Count and give nullptr, as do an unknown key and an
    // empty key.
    EXPECT_EQ(c.Item(1)->name, "CUSTOMER");
    EXPECT_EQ(c.Item(3)->name, "unkeyed");
    EXPECT_EQ(c.Item(0), nullptr);
    EXPECT_EQ(c.Item(4), nullptr);
    EXPECT_EQ(c.Item("missing"), nullptr);
    EXPECT_EQ(c.Item(QString()), nullptr);

    // The refused Add must throw OmbError carrying DuplicateKey and must leave Count at 3.
    try {
        c.Add(named("again"), "Customer");
        FAIL() << "a second item under a present key must be refused";
    } catch (const OmbError &e) {
        EXPECT_EQ(e.number(), CatalogCollectionError::DuplicateKey);
    }
    EXPECT_EQ(c.Count(), 3);

    EXPECT_THROW(c.Remove("missing"), OmbError);
    c.Remove("Customer");
    EXPECT_EQ(names(c), (QStringList { "orders", "unkeyed" }));
    EXPECT_FALSE(c.Contains("CUSTOMER"));
    // The key is free again.
    c.Add(named("CUSTOMER2"), "customer");
    EXPECT_EQ(names(c), (QStringList { "orders", "unkeyed", "CUSTOMER2" }));
    // Remove(2) takes "unkeyed", so CUSTOMER2 moves up to position 2. KeyAt returns the key as it
    // was given ("customer"), not the item's name.
    c.Remove(2);
    EXPECT_EQ(names(c), (QStringList { "orders", "CUSTOMER2" }));
    EXPECT_EQ(c.KeyAt(2), "customer");
    // Removing an out-of-range position throws, whereas Item with a bad position only returns
    // nullptr.
    EXPECT_THROW(c.Remove(5), OmbError);
}

TEST(CatalogCollectionTest, IteratingACopyWhileRemovingSeesEveryItem)
{
    CatalogCollection<NamedPtr> c;
    for (int i = 0; i < 50; ++i)
        c.Add(named(QString::number(i)), QStringLiteral("k%1").arg(i));
    int seen = 0;
    // The loop runs over the list that items() returns, while Remove changes c itself. All 50
    // items are still visited and c ends empty only if items() hands back a copy.
    for (const NamedPtr &n : c.items()) {
        c.Remove(QStringLiteral("k") + n->name);
        ++seen;
    }
    EXPECT_EQ(seen, 50);
    EXPECT_EQ(c.Count(), 0);
}

TEST(CatalogSortTest, SortIndexCases)
{
    // SortIndex fills index with base + position, ordered by key. With a single key, index is left
    // exactly as it was.
    QList<int> index { 42 };
    SortIndex({ "x" }, 1, index);
    EXPECT_EQ(index, QList<int> { 42 }) << "fewer than two keys leave the index as it was";

    // Two keys at base 5 give the positions 5 and 6, already in order because "x" < "y".
    SortIndex({ "x", "y" }, 5, index);
    EXPECT_EQ(index, (QList<int> { 5, 6 }));

    SortIndex({ "same", "same" }, 1, index);
    EXPECT_EQ(index, (QList<int> { 2, 1 })) << "of equal keys in different runs the later comes first";

    // Keys at positions 0..5 are b, abc, ab, B, a, "". In code-unit order they run "" (5), "B"
    // (3), "a" (4), "ab" (2), "abc" (1), "b" (0), which gives 5,3,4,2,1,0.
    SortIndex({ "b", "abc", "ab", "B", "a", "" }, 0, index);
    EXPECT_EQ(index, (QList<int> { 5, 3, 4, 2, 1, 0 })) << "code-unit order, a prefix before the longer text";
}

TEST(CatalogSortTest, SortCollectionByNameUsesCodeUnitOrder)
{
    CatalogCollection<NamedPtr> c;
    // Added without keys. Uppercase code units come before lowercase, so B, a, A sorts to A, B, a.
    for (const char *n : { "B", "a", "A" })
        c.Add(named(n));
    auto byName = [](const NamedPtr &n) { return n->name; };
    const auto sorted = SortCollection(c, byName);
    EXPECT_EQ(names(sorted), (QStringList { "A", "B", "a" }));
    EXPECT_EQ(sorted.KeyAt(1), "") << "the sorted collection has no keys";

    CatalogCollection<NamedPtr> one;
    one.Add(named("only"));
    // With a single item, no comparison is needed, so the key function must never be called.
    int calls = 0;
    const auto single = SortCollection(one, [&calls](const NamedPtr &n) {
        ++calls;
        return n->name;
    });
    EXPECT_EQ(single.Count(), 1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(SortCollection(CatalogCollection<NamedPtr> {}, byName).Count(), 0);

    // A larger shuffled set comes out ordered.
    CatalogCollection<NamedPtr> many;
    QStringList expected;
    // Because 37 and 200 share no factor, (i * 37) % 200 visits each of 0..199 exactly once.
    // Padding to three digits makes text order the same as numeric order, so expected.sort() gives
    // the right answer.
    for (int i = 0; i < 200; ++i) {
        const QString n = QStringLiteral("N%1").arg((i * 37) % 200, 3, 10, QLatin1Char('0'));
        many.Add(named(n));
        expected << n;
    }
    expected.sort();
    EXPECT_EQ(names(SortCollection(many, byName)), expected);
}

TEST(CatalogSqlTest, InClausesAndLiteralsCannotBeBrokenOutOf)
{
    // One value gives an equality test, several give an in list, and none give in ('') so the SQL
    // still parses. Every single quote inside a value is doubled, so the whole value stays one
    // literal: x') or ('1'='1 becomes 'x'') or (''1''=''1'.
    EXPECT_EQ(MakeInClause({ "X" }), " = 'X' ");
    EXPECT_EQ(MakeInClause({ "X", "Y" }), " in ('X','Y') ");
    EXPECT_EQ(MakeInClause({}), " in ('') ");
    EXPECT_EQ(MakeInClause({ "O'NEIL" }), " = 'O''NEIL' ");
    EXPECT_EQ(MakeInClause({ "A", "x') or ('1'='1" }), " in ('A','x'') or (''1''=''1') ");
    EXPECT_EQ(CatalogSql::literal("it's"), "'it''s'");
    EXPECT_EQ(CatalogSql::literal(""), "''");
}

TEST(CatalogSqlTest, SeparatorIsCheckedBeforeItGoesIntoSql)
{
    // Only the single characters "." and "/" are used as given. An empty separator, a longer text
    // or a quote falls back to ".", and catalogObject joins library and object with the separator
    // actually used.
    const std::pair<QString, QString> cases[]
        = { { ".", "." }, { "/", "/" }, { "", "." }, { "; drop table x; --", "." }, { "'", "." }, { "..", "." } };
    for (const auto &[given, used] : cases) {
        SessionScope scope(true, given, 0);
        EXPECT_EQ(CatalogModel::Separator(), used) << given.toStdString();
        EXPECT_EQ(CatalogSql::catalogObject("qsys", "qadbxlfi"), "qsys" + used + "qadbxlfi");
    }
    // A newly made session reports the default "." again.
    ScopedSession fresh;
    EXPECT_EQ(CatalogModel::Separator(), ".");
}

TEST(L2CollTest, GroupsItemsAndRemoval)
{
    // Group names ignore case, so "FK1" and "fk1" form one group. Adding a second item under an
    // item key that already exists ("FK1", "1") is ignored, which leaves 3 groups (FK1, FK2, "")
    // holding 4 items.
    L2Coll<int> l2;
    l2.Add(0, "FK1", "0");
    l2.Add(1, "fk1", "1");
    l2.Add(2, "FK2", "2");
    l2.Add(99, "FK1", "1"); // present item key: ignored
    l2.Add(3, "", "3"); // an empty name is a group like any other
    EXPECT_EQ(l2.Count(), 3);
    EXPECT_EQ(l2.FullCount(), 4);
    EXPECT_EQ(l2.Item("FK1", "1"), 1);
    EXPECT_EQ(l2.Item("FK1", "7"), std::nullopt);
    EXPECT_EQ(l2.Item("nope", "1"), std::nullopt);
    EXPECT_EQ(l2.Item("", "3"), 3);
    // Both Subset and GroupKey take the group as first spelled. GroupKey positions are 1-based, in
    // the order the groups were first added.
    ASSERT_NE(l2.Subset("Fk1"), nullptr);
    EXPECT_EQ(l2.Subset("FK1")->Count(), 2);
    EXPECT_EQ(l2.GroupKey(1), "FK1");
    EXPECT_EQ(l2.GroupKey(3), "");

    // Removing the only item of FK2 also removes the group, so Subset now returns nullptr and
    // Count drops to 2.
    l2.Remove("FK2", "2");
    EXPECT_EQ(l2.Count(), 2);
    EXPECT_EQ(l2.Subset("FK2"), nullptr);
    // Removing from a missing group or a missing item key throws nothing and changes nothing.
    l2.Remove("FK2", "2"); // missing group: nothing
    l2.Remove("FK1", "bad"); // missing item: nothing
    EXPECT_EQ(l2.FullCount(), 3);
}

TEST(RSAbstractTest, SnapshotReadAndChangedByNameOrNumber)
{
    // An in-memory recordset of three rows whose second row has a null FK_NAME.
    AdoRecordset rs;
    rs.Fields().Append("FK_NAME", adVarWChar, 30);
    rs.Fields().Append("ORDINAL", adInteger);
    rs.Open();
    const QList<std::pair<QVariant, int>> rows
        = { { QString("FK_A"), 1 }, { omb::dbNull(), 2 }, { QString("FK_B"), 1 } };
    for (const auto &[name, ord] : rows)
        rs.AddNew({ "FK_NAME", "ORDINAL" }, { name, ord });

    RSAbstract snap;
    // Setup copies the fields and rows of rs into the snapshot.
    snap.Setup(rs);
    EXPECT_EQ(snap.Ncols(), 2);
    EXPECT_EQ(snap.Nrecs(), 3);
    // FX maps field names, case-insensitively, to 0-based column numbers: "ordinal" is column 1.
    EXPECT_EQ(snap.FX().Item("ordinal"), 1);
    EXPECT_EQ(snap.Value("fk_name", 0).toString(), "FK_A");
    EXPECT_TRUE(omb::isDbNull(snap.Value("FK_NAME", 1)));
    // Value(column, row) is 0-based on both axes: column 1, row 2 is the ORDINAL of the third row,
    // which is 1.
    EXPECT_EQ(snap.Value(1, 2).toInt(), 1);
    // setValue changes only the snapshot. Reading the recordset's second row afterwards still
    // finds null.
    snap.setValue("FK_NAME", 1, snap.Value("FK_NAME", 0));
    EXPECT_EQ(snap.Value(0, 1).toString(), "FK_A");
    rs.MoveFirst();
    rs.MoveNext();
    EXPECT_TRUE(omb::isDbNull(rs.Fields().Item(0).Value())) << "the recordset itself is untouched";
    // A column number out of range gives an invalid QVariant, whereas an unknown field name
    // throws.
    EXPECT_FALSE(snap.Value(5, 0).isValid());
    EXPECT_THROW(snap.Value("NO_SUCH", 0), OmbError);
    // A second Setup throws and keeps the rows already taken.
    EXPECT_THROW(snap.Setup(rs), OmbError) << "a snapshot is taken once";
    EXPECT_EQ(snap.Nrecs(), 3);

    // A recordset with fields but no rows cannot be snapshotted.
    AdoRecordset empty;
    empty.Fields().Append("X", adInteger);
    empty.Open();
    RSAbstract none;
    EXPECT_THROW(none.Setup(empty), OmbError);
}

TEST(ColDefTest, MatchNamesQualifiedNamesAndPredicates)
{
    {
        // With skip 2, StripSkipChars drops the first two characters, so a name of two characters
        // or fewer becomes empty.
        SessionScope scope(false, ".", 2);
        EXPECT_EQ(StripSkipChars("CMCUSTN"), "CUSTN");
        EXPECT_EQ(StripSkipChars("CM"), "");
        EXPECT_EQ(StripSkipChars("C"), "");
        ColDef c;
        c.SetId("LIB.T", "CMNAME");
        EXPECT_EQ(c.Matchname(), "NAME");
        // The SQL strips the same prefix on the server: it starts at skip + 1 = 3 and takes the
        // trimmed length minus 2.
        EXPECT_EQ(c.SQLEqvExpr(), "substring(column_name,3,length(trim(column_name))-2) = 'NAME' ");
    }
    {
        // The "/" separator joins library and table, and QualName then adds "." and the column.
        // With AS400 mode off, the expression carries no data_type term even though a type is set.
        SessionScope scope(false, "/", 0);
        EXPECT_EQ(StripSkipChars("ABC"), "ABC");
        ColDef c;
        c.SetId("LIB/T", "CUST_NO");
        c.setDtype("adInteger");
        EXPECT_EQ(c.QualName(), "LIB/T.CUST_NO");
        EXPECT_EQ(c.SQLEqvExpr(), "column_name = 'CUST_NO' ");
    }
    {
        // In AS400 mode, data_type is added after the column test, with no trailing space, and the
        // quote in O'BRIEN is doubled.
        SessionScope scope(true, ".", 0);
        ColDef c;
        c.SetId("LIB.T", "O'BRIEN");
        c.setDtype("CHAR");
        EXPECT_EQ(c.SQLEqvExpr(), "column_name = 'O''BRIEN' and data_type = 'CHAR'");
    }
}

TEST(ColDefTest, SameTypeIgnoresNullsButNotKnownDifferences)
{
    // Builds a column from type, length, precision and scale alone, so each case changes one of
    // them.
    auto col = [](const QString &type, int lng, const QVariant &prec, const QVariant &scale) {
        ColDef c;
        c.setDtype(type);
        c.setLng(lng);
        c.setnPrec(prec);
        c.setnScale(scale);
        return c;
    };
    const ColDef dec = col("DECIMAL", 11, 11, 2);
    // A null precision on one side is not counted as a difference; a different scale, type
    // spelling or length is.
    EXPECT_TRUE(dec.SameType(col("DECIMAL", 11, 11, 2)));
    EXPECT_TRUE(dec.SameType(col("DECIMAL", 11, omb::dbNull(), 2)));
    EXPECT_FALSE(dec.SameType(col("DECIMAL", 11, 11, 3)));
    EXPECT_FALSE(dec.SameType(col("decimal", 11, 11, 2)));
    EXPECT_FALSE(dec.SameType(col("DECIMAL", 9, 11, 2)));
}

namespace {

// One catalog row for one key column. IxType and Collate are fixed, so only index, library,
// position, column and uniqueness vary between rows.
KeyColTemp keyRow(const char *index, const char *lib, int position, const char *column, bool unique = false)
{
    KeyColTemp k;
    k.Index = QLatin1String(index);
    k.IndexLib = QLatin1String(lib);
    k.setColnum(position);
    k.Name = QLatin1String(column);
    k.Unique = unique;
    k.IxType = QStringLiteral("IX");
    k.Collate = 1;
    return k;
}

} // namespace

TEST(KeyDefTest, KeyPositionsSortAsNumbersAndIndexesAreKeyedByLibraryAndName)
{
    ScopedSession session;
    // Positions are right-aligned in four characters, so text order matches numeric order ("   1"
    // < "  12").
    EXPECT_EQ(keyRow("I", "L", 1, "A").CNString(), "   1");
    EXPECT_EQ(keyRow("I", "L", 12, "A").CNString(), "  12");

    const TableDefPtr t = TableDef::create();
    t->SetId(QStringLiteral("L1"), QStringLiteral("T"));
    // IX1 and ix1 in L1 group as one index, IX2 is a second, and IX1 in L2 a third. DUPLICATE
    // repeats position 1 of IX1.
    const KeyCollection keys = t->buildKeys({
        keyRow("IX1", "L1", 10, "C10"),
        keyRow("IX1", "L1", 1, "C1", true),
        keyRow("IX2", "L1", 3, "B3"),
        keyRow("ix1", "L1", 2, "C2"),
        keyRow("IX1", "L1", 1, "DUPLICATE"),
        keyRow("IX2", "L1", 1, "B1"),
        // The same index name in another library over the table is another index.
        keyRow("IX1", "L2", 1, "OTHER"),
    });
    ASSERT_EQ(keys.Count(), 3);
    const KeyDefPtr ix1 = keys.Item(QStringLiteral("ix1"));
    ASSERT_NE(ix1, nullptr);
    // Sorted by padded position, the order is 1, 2, 10. Of the two rows at position 1, the first
    // given (C1) is kept.
    EXPECT_EQ(ix1->ColList(), (QStringList { "C1", "C2", "C10" }))
        << "positions 1, 2, 10; the first of a position stays";
    // Unique comes from C1, the first row in key order, even though C1 was given after C10.
    EXPECT_TRUE(ix1->Unique) << "index-level fields from the first row in key order";
    EXPECT_EQ(ix1->IndexLib, "L1");
    EXPECT_EQ(ix1->FullID(), "L1.T;IX1");
    EXPECT_EQ(keys.Item(QStringLiteral("IX2"))->ColList(), (QStringList { "B1", "B3" }));
    // An index from a library other than the table's own is keyed with its library in front.
    const KeyDefPtr other = keys.Item(QStringLiteral("L2.IX1"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->ColList(), QStringList { "OTHER" });
    EXPECT_EQ(other->IndexLib, "L2");
    // ColName(0) is outside 1..Ncols, and Collation(2) lies beyond this index's single column, so
    // both give empty values.
    EXPECT_EQ(other->ColName(0), "") << "outside 1..Ncols";
    EXPECT_EQ(other->Collation(2), 0);
}

TEST(KeyDefTest, SelectivityFigures)
{
    ScopedSession session;
    const TableDefPtr t = TableDef::create();
    t->SetId(QStringLiteral("L"), QStringLiteral("T"));
    // Builds an index over columns C1..Cn of t, all with the same uniqueness flag.
    const auto index = [&](int columns, bool unique) {
        QList<KeyColTemp> rows;
        for (int i = 1; i <= columns; ++i)
            rows << keyRow("IX", "L", i, qPrintable(QStringLiteral("C%1").arg(i)), unique);
        const KeyDefPtr k = KeyDef::create();
        k->Setup(*t, rows);
        return k;
    };

    const KeyDefPtr two = index(2, false);
    EXPECT_EQ(two->IsUnique(-1), QVariant(false)) << "no statistics yet: the unique flag";
    EXPECT_EQ(two->RelativeSelectivity(2), -1);
    // The figures match RecordCount divided by the distinct values of a key prefix: 990 / 50 =
    // 19.8 for one column, 990 / 990 = 1.0 for two. RelativeSelectivity(2) equals the ratio of
    // those two, 19.8 / 1.0.
    two->setStatistics(1000, 10, { 50, 990 }, false);
    EXPECT_EQ(two->RecordCount(), 990);
    EXPECT_EQ(two->NumKeyVals(0), 990);
    qint32 n = 1;
    EXPECT_DOUBLE_EQ(two->AbsoluteSelectivity(n), 19.8);
    n = 2;
    EXPECT_DOUBLE_EQ(two->AbsoluteSelectivity(n), 1.0);
    EXPECT_DOUBLE_EQ(two->RelativeSelectivity(2), 19.8);
    EXPECT_DOUBLE_EQ(two->IsUnique(-1).toDouble(), 1.0);
    // Passing -1 asks for the whole key: n is set to the column count, 2.
    n = -1;
    two->AbsoluteSelectivity(n);
    EXPECT_EQ(n, 2);

    const KeyDefPtr selectOmit = index(2, false);
    // With the last flag true, the one-column figure matches 1000 / 50 = 20.0, using the first
    // count instead of RecordCount.
    selectOmit->setStatistics(1000, 10, { 50, 990 }, true);
    n = 1;
    EXPECT_DOUBLE_EQ(selectOmit->AbsoluteSelectivity(n), 20.0);

    // Six columns are counted, but a prefix of five columns gives -1 and NumKeyVals(6) gives 0.
    const KeyDefPtr six = index(6, false);
    six->setStatistics(100, 0, { 10, 20, 30, 40, 50, 60 }, false);
    n = 5;
    EXPECT_EQ(six->AbsoluteSelectivity(n), -1) << "only four key prefixes are counted";
    EXPECT_EQ(six->NumKeyVals(6), 0);

    // Before statistics, IsUnique returns the unique flag. Afterwards it returns a number equal to
    // the selectivity of the full key.
    const KeyDefPtr three = index(3, true);
    EXPECT_EQ(three->IsUnique(9), QVariant(true));
    three->setStatistics(100, 0, { 10, 50, 100 }, false);
    qint32 all = 3;
    EXPECT_EQ(three->IsUnique(9).toDouble(), three->AbsoluteSelectivity(all));
    EXPECT_EQ(three->WeightedSelectivity(2), 0.0);
}
