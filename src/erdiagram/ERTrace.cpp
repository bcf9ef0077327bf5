/*
 * Builds the tables and links behind a relationship diagram. Build and AddTableNode follow foreign
 * keys outward from a table to a given depth. DrawCrossMatch instead pairs the table's columns
 * with other tables' columns by match name and proposes links from keys and indexes. Nodes are
 * kept by qualified table name in m_nodes, and links in m_linksByKey and in two indexes by origin
 * (Tbl1) and destination (Tbl2) table, which RegisterLink and RemoveLink keep in step. Each entry
 * point holds a BusyScope, and yieldEvents lets the interface run between steps, throwing to
 * unwind the trace when a stop is requested or the object is gone.
 */
#include "ERTrace.h"

#include "CatalogModel.h"
#include "ColDef.h"
#include "FKdef.h"
#include "KeyDef.h"
#include "LibDef.h"
#include "PKDef.h"
#include "TableDef.h"

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoField.h>
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

// Source name passed with every OmbError thrown here.
const QString Source = QStringLiteral("ERTrace");

// The search's column pairs with one other table, keyed by match name.
struct ColumnMatch
{
    TableDefPtr other;
    // matchNames, source and target are parallel lists: entry i pairs source[i] of the traced
    // table with target[i] of other under the match name matchNames[i].
    QStringList matchNames;
    QList<ColDefPtr> source;
    QList<ColDefPtr> target;

    // The first pair for a match name wins and a repeat is ignored, so the three lists stay
    // parallel and the names stay unique.
    void add(const QString &m, const ColDefPtr &s, const ColDefPtr &o)
    {
        if (matchNames.contains(m))
            return;
        matchNames << m;
        source << s;
        target << o;
    }
    // Drops a name's pair from all three lists together; an unknown name does nothing.
    void remove(const QString &m)
    {
        const qsizetype i = matchNames.indexOf(m);
        if (i < 0)
            return;
        matchNames.removeAt(i);
        source.removeAt(i);
        target.removeAt(i);
    }
    // Column names in list order, to compare with a key's column list.
    QStringList names(const QList<ColDefPtr> &cols) const
    {
        QStringList out;
        for (const ColDefPtr &c : cols)
            out << c->Name();
        return out;
    }
};

// Key column names as the table's columns spell them: a catalog may give a key's
// columns in another letter case than the table's column list.
QStringList canonical(const TableDefPtr &table, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names) {
        // A name the table has no column for, or any name when the table is null, passes through
        // unchanged.
        const ColDefPtr c = table ? table->Column(n) : nullptr;
        out << (c ? c->Name() : n);
    }
    return out;
}

QString fieldText(AdoRecordset &rs, const QString &name)
{
    // Trimmed before it is used as a library, table or column name.
    return rs.Fields().Item(name).Value().toString().trimmed();
}

} // namespace

// Marks the trace busy for the life of one entry point and clears any earlier stop request. A
// second entry while busy throws before it starts; because a constructor that throws gets no
// destructor call, the running trace keeps its busy flag.
class ERTrace::BusyScope
{
public:
    explicit BusyScope(ERTrace *t)
        : m_t(t)
    {
        if (t->m_busy)
            throw OmbError(15100, Source, QStringLiteral("A trace is running in this diagram"));
        t->m_busy = true;
        t->m_stopRequested = false;
    }
    ~BusyScope()
    {
        if (m_t)
            m_t->m_busy = false;
    }

private:
    // A guarded pointer, so the destructor does not touch an ERTrace that was deleted while events
    // ran during the trace.
    QPointer<ERTrace> m_t;
};

ERTrace::ERTrace(QObject *parent)
    : QObject(parent)
{
}

ERTrace::~ERTrace() = default;

void ERTrace::yieldEvents()
{
    // processEvents may delete this object or request a stop. The guarded pointer catches the
    // first, and m_stopRequested is read only while the object still exists; either way the trace
    // unwinds by exception.
    QPointer<ERTrace> self(this);
    QCoreApplication::processEvents();
    if (!self || m_stopRequested)
        throw OmbError(15101, Source, QStringLiteral("Tracing was stopped"));
}

void ERTrace::Clear()
{
    // Emitted before anything is cleared.
    emit clearing();
    // After a clear, link keys start again at k0.
    m_ukCount = 0;
    m_maxLevel = 0;
    m_minLevel = 0;
    m_nodes = {};
    m_byOrg.clear();
    m_byDst.clear();
    m_linksByKey = {};
}

QString ERTrace::NextKey()
{
    // Keys are k0, k1 and so on in registration order; the counter resets only in Clear, so keys
    // stay unique within one graph.
    return QStringLiteral("k%1").arg(m_ukCount++);
}

ERDnodePtr ERTrace::GetOrAddNode(const TableDefPtr &table, bool *isNew)
{
    const QString key = table->QualName();
    // A table already present gives its existing node with *isNew false, so each qualified name
    // has at most one node.
    ERDnodePtr node = m_nodes.Item(key);
    if (isNew)
        *isNew = !node;
    if (node)
        return node;
    node = std::make_shared<ERDnode>();
    node->Table = table;
    m_nodes.Add(key, node);
    return node;
}

void ERTrace::RegisterLink(const LinkCandidatePtr &candidate)
{
    // The candidate gets a fresh key and goes into both per-table indexes and the key list;
    // RemoveLink undoes all three.
    candidate->Key = NextKey();
    m_byOrg[candidate->Tbl1->QualName()].Add(candidate->Key, candidate);
    m_byDst[candidate->Tbl2->QualName()].Add(candidate->Key, candidate);
    m_linksByKey.Add(candidate->Key, candidate);
}

QList<LinkCandidatePtr> ERTrace::LinksByOrg(const QString &qualName) const
{
    // A table that starts no link has no group, and gives an empty list.
    const auto g = m_byOrg.constFind(qualName);
    return g == m_byOrg.constEnd() ? QList<LinkCandidatePtr>() : g->Items();
}

QList<LinkCandidatePtr> ERTrace::LinksByDst(const QString &qualName) const
{
    const auto g = m_byDst.constFind(qualName);
    return g == m_byDst.constEnd() ? QList<LinkCandidatePtr>() : g->Items();
}

QList<LinkCandidatePtr> ERTrace::LinksBetween(const QString &org, const QString &dst) const
{
    // Only the origin's group is scanned, so direction matters: links from dst to org are not
    // returned.
    QList<LinkCandidatePtr> out;
    for (const LinkCandidatePtr &c : LinksByOrg(org))
        if (c->Tbl2->QualName() == dst)
            out << c;
    return out;
}

QList<LinkCandidatePtr> ERTrace::LinksByOD(const TableDefPtr &ft, const TableDefPtr &tt) const
{
    return LinksBetween(ft->QualName(), tt->QualName());
}

FKdefPtr ERTrace::FKBetween(const TableDefPtr &ft, const TableDefPtr &tt) const
{
    const QString target = tt->QualName();
    // The first foreign key of ft, in ft's key order, whose primary table is tt; null if there is
    // none.
    for (const FKdefPtr &fk : ft->Foreignkeys()) {
        const TableDefPtr p = fk->PrimaryTable();
        if (p && p->QualName() == target)
            return fk;
    }
    return nullptr;
}

qint32 ERTrace::SALeadMatch(const QStringList &a, const QStringList &t)
{
    // Counts the leading names of t for which SAmemq(a, name) holds, stopping at the first that
    // fails.
    qint32 n = 0;
    for (const QString &s : t) {
        if (!SAmemq(a, s))
            break;
        ++n;
    }
    return n;
}

bool ERTrace::IsSameLink(const LinkCandidate &a, const LinkCandidate &b)
{
    // Two links are the same when both ends match by qualified name, the column counts match, and
    // every column on each side passes SALeadMatch; a link missing a table matches nothing.
    if (!a.Tbl1 || !a.Tbl2 || !b.Tbl1 || !b.Tbl2)
        return false;
    return a.Tbl1->QualName() == b.Tbl1->QualName() && a.Tbl2->QualName() == b.Tbl2->QualName()
        && a.Ncols() == b.Ncols() && SALeadMatch(a.ColList1(), b.ColList1()) == a.Ncols()
        && SALeadMatch(a.ColList2(), b.ColList2()) == a.Ncols();
}

bool ERTrace::RedundantLink(const LinkCandidatePtr &candidate, const QList<LinkCandidatePtr> &list)
{
    for (const LinkCandidatePtr &c : list)
        if (IsSameLink(*candidate, *c))
            return true;
    return false;
}

QVariant ERTrace::Gmax(const QVariant &a, const QVariant &b)
{
    // Gives b when either value is invalid or null; otherwise the larger by numeric value, with a
    // on a tie.
    if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull())
        return b;
    return b.toDouble() > a.toDouble() ? b : a;
}

LinkCandidatePtr ERTrace::FindFKLink(const FKdefPtr &fk) const
{
    // A throwaway candidate built from the key is compared with the registered links between the
    // same two tables. Only links whose Constraint() is set count, so an inferred link over the
    // same columns does not stand in for the key.
    LinkCandidate scratch;
    scratch.LoadFKDef(fk);
    if (!scratch.Tbl1 || !scratch.Tbl2)
        return nullptr;
    for (const LinkCandidatePtr &c : LinksByOD(scratch.Tbl1, scratch.Tbl2))
        if (c->Constraint() && IsSameLink(*c, scratch))
            return c;
    return nullptr;
}

void ERTrace::RemoveLink(const LinkCandidatePtr &candidate)
{
    if (!candidate)
        return;
    // Emitted while the link is still registered.
    emit linkRemoving(candidate);
    const auto drop = [&](QHash<QString, KeyedList<LinkCandidatePtr>> &index, const TableDefPtr &t) {
        if (!t)
            return;
        const auto g = index.find(t->QualName());
        if (g == index.end())
            return;
        // A link is removed only if its key maps to this very candidate. A group left empty is
        // erased, so a key present in either index always means the table still has links.
        if (g->Item(candidate->Key) == candidate)
            g->Remove(candidate->Key);
        if (g->isEmpty())
            index.erase(g);
    };
    drop(m_byOrg, candidate->Tbl1);
    drop(m_byDst, candidate->Tbl2);
    if (m_linksByKey.Item(candidate->Key) == candidate)
        m_linksByKey.Remove(candidate->Key);
}

bool ERTrace::RemoveNode(const QString &qualName)
{
    const ERDnodePtr node = m_nodes.Item(qualName);
    if (!node)
        return false;
    // The links first, so that the drawing frees their sites while both boxes stand.
    while (m_byOrg.contains(qualName))
        RemoveLink(m_byOrg.value(qualName).First());
    // Each RemoveLink erases a group once it is empty, so both loops end. A link from a table to
    // itself leaves both groups during the first loop.
    while (m_byDst.contains(qualName))
        RemoveLink(m_byDst.value(qualName).First());
    emit nodeRemoving(node);
    m_nodes.Remove(qualName);
    return true;
}

QList<ERDnodePtr> ERTrace::DisConnectedNodes() const
{
    QList<ERDnodePtr> out;
    // Nodes with no group in either index: no link starts or ends at them.
    for (const ERDnodePtr &n : m_nodes.Items()) {
        const QString q = n->QualName();
        if (!m_byOrg.contains(q) && !m_byDst.contains(q))
            out << n;
    }
    return out;
}

qint32 ERTrace::RemoveDisconnectedNodes()
{
    // The list is collected first, because removing nodes changes m_nodes.
    const QList<ERDnodePtr> nodes = DisConnectedNodes();
    for (const ERDnodePtr &n : nodes)
        RemoveNode(n->QualName());
    return qint32(nodes.size());
}

void ERTrace::Build(const TableDefPtr &table, qint32 depth)
{
    // Clear runs after the busy check, so a refused call leaves the current graph in place. The
    // start table gets level 0, and the level range starts from it.
    BusyScope busy(this);
    Clear();
    TraceTable(table, depth, 0, true);
}

ERDnodePtr ERTrace::AddTableNode(const TableDefPtr &table, qint32 depth, bool *newNode)
{
    // Adds to the current graph without clearing it. A new start table keeps the default level 0,
    // since setLevel is false here.
    BusyScope busy(this);
    return TraceTable(table, depth, 0, false, newNode);
}

// Depth-first. A new node, or one earlier traced with less depth, is expanded to each parent at
// level - 1 and each child at level + 1 with depth - 1, while depth 0 adds the table but expands
// nothing. Example: depth 2 from A expands A and its parents at -1, and adds their parents at -2
// unexpanded. Traced holds the largest depth used, so a cycle back to A with less depth stops.
ERDnodePtr ERTrace::TraceTable(const TableDefPtr &table, qint32 depth, qint32 level, bool setLevel, bool *newNode)
{
    bool isNew = false;
    const ERDnodePtr node = GetOrAddNode(table, &isNew);
    if (newNode)
        *newNode = isNew;
    // Only a node's first visit sets its level, so a table reached by several paths keeps the
    // level of the path that found it first.
    if (isNew && setLevel) {
        node->Level = level;
        m_minLevel = std::min(m_minLevel, level);
        m_maxLevel = std::max(m_maxLevel, level);
    }
    // Tracing is emitted for tables that are new or about to be expanded.
    if (isNew || node->Traced < depth)
        emit Tracing(table);
    yieldEvents();
    // Copies: a table loaded while events run may change what the catalog holds.
    const std::vector<FKdefPtr> parents = table->Foreignkeys().items();
    const std::vector<FKdefPtr> children = table->Relatedkeys().items();
    if (node->Traced < depth) {
        node->Traced = depth;
        for (const FKdefPtr &fk : parents)
            if (const TableDefPtr parent = fk->PrimaryTable())
                TraceTable(parent, depth - 1, level - 1, true);
        for (const FKdefPtr &fk : children)
            if (const TableDefPtr child = fk->ForeignTable())
                TraceTable(child, depth - 1, level + 1, true);
    }
    // Links are registered only when the node is new, and only to tables in the graph after the
    // recursion. When the other end was added by this recursion, its own pass has already found
    // this node and registered the link, and FindFKLink then skips the repeat here.
    if (isNew) {
        const auto registerKey = [this](const FKdefPtr &fk, const TableDefPtr &other) {
            if (!other || !m_nodes.Contains(other->QualName()) || FindFKLink(fk))
                return;
            auto c = LinkCandidate::create();
            c->LoadFKDef(fk);
            // A key whose tables LoadFKDef does not resolve gets no link.
            if (c->Tbl1 && c->Tbl2)
                RegisterLink(c);
        };
        for (const FKdefPtr &fk : parents)
            registerKey(fk, fk->PrimaryTable());
        for (const FKdefPtr &fk : children)
            registerKey(fk, fk->ForeignTable());
    }
    return node;
}

// Pairs each key column of tt with the single column of ft that FindMatches finds for its stripped
// name. The first key column has to pair or there is no candidate. Later columns with no match or
// several are skipped, so a link may cover fewer columns than the key.
LinkCandidatePtr ERTrace::keyMatch(const TableDefPtr &ft, const TableDefPtr &tt, const QStringList &keyColumns) const
{
    if (keyColumns.isEmpty())
        return nullptr;
    auto c = LinkCandidate::create();
    for (int i = 0; i < keyColumns.size(); ++i) {
        const ColumnCollection found = ft->FindMatches(StripSkipChars(keyColumns[i]));
        const ColDefPtr keyColumn = tt->Column(keyColumns[i]);
        if (found.Count() != 1 || !keyColumn) {
            if (i == 0)
                return nullptr;
            continue;
        }
        // The collection is 1-based, so Item(1) is the single match.
        c->Cols1 << found.Item(1);
        c->Cols2 << keyColumn;
    }
    c->Tbl1 = ft;
    c->Tbl2 = tt;
    return c;
}

LinkCandidatePtr ERTrace::PKmatch(const TableDefPtr &ft, const TableDefPtr &tt) const
{
    const PKDefPtr pk = tt->PrimaryKey();
    if (!pk)
        return nullptr;
    // Key column names are spelled as tt spells them, so that tt->Column finds them.
    LinkCandidatePtr c = keyMatch(ft, tt, canonical(tt, pk->ColList()));
    if (c)
        c->Relation = pk;
    return c;
}

LinkCandidatePtr ERTrace::IXmatch(const TableDefPtr &ft, const KeyDefPtr &index) const
{
    // The index's table is looked up by library and table name; one the catalog does not hold
    // gives no candidate.
    const TableDefPtr tt = GetLibrary(index->LibName)->Table(index->TableName);
    if (!tt)
        return nullptr;
    LinkCandidatePtr c = keyMatch(ft, tt, canonical(tt, index->ColList()));
    if (c)
        c->Relation = index;
    return c;
}

L2Coll<LinkCandidatePtr> ERTrace::DrawCrossMatch(
    const TableDefPtr &table, bool uniqueOnly, bool allLibs, const std::optional<QStringList> &cols, bool drawGraph)
{
    BusyScope busy(this);
    Clear();
    // The source is the only node at level 0.
    GetOrAddNode(table);
    m_minLevel = m_maxLevel = 0;
    // Without allLibs, only the source's own library is searched.
    const std::optional<QStringList> libs
        = allLibs ? std::nullopt : std::optional<QStringList>(QStringList { table->LibName() });
    L2Coll<LinkCandidatePtr> result = CrossMatch(table, libs, std::nullopt, cols, uniqueOnly);
    // With drawGraph false, the graph holds only the source, and the candidates are just returned.
    if (!drawGraph)
        return result;
    const QString source = table->QualName();
    for (const auto &group : result.El()) {
        // Each group holds one other table's candidates, so its first candidate decides the side:
        // level -1 when the source is its origin, otherwise level 1.
        const LinkCandidatePtr first = group->Item(1);
        bool isNew = false;
        if (first->Tbl1->QualName() == source) {
            const ERDnodePtr n = GetOrAddNode(first->Tbl2, &isNew);
            if (isNew) {
                n->Level = -1;
                m_minLevel = std::min(m_minLevel, -1);
            }
        } else {
            const ERDnodePtr n = GetOrAddNode(first->Tbl1, &isNew);
            if (isNew) {
                n->Level = 1;
                m_maxLevel = std::max(m_maxLevel, 1);
            }
        }
    }
    // Every candidate is registered, including several between the same two tables.
    for (const auto &group : result.El())
        for (const LinkCandidatePtr &c : *group)
            RegisterLink(c);
    return result;
}

QList<ERTrace::MatchRow> ERTrace::hostMatchRows(const TableDefPtr &source, const std::optional<QStringList> &libs,
    const std::optional<QStringList> &tables, const std::optional<QStringList> &cols)
{
    // The catalog quotes every name and value it puts into the query.
    const QString sql = source->MatchQuery1(libs, tables, cols);
    auto rs = AdoRecordset::create();
    rs->setCursorLocation(adUseClient);
    rs->setCacheSize(1000);
    rs->Open(sql, CatalogModel::Connection(), adOpenDynamic, adLockOptimistic);
    QList<MatchRow> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows << MatchRow { fieldText(*rs, QStringLiteral("table_schema")), fieldText(*rs, QStringLiteral("table_name")),
            fieldText(*rs, QStringLiteral("column_name")) };
    rs->Close();
    return rows;
}

QList<ERTrace::MatchRow> ERTrace::catalogMatchRows(const TableDefPtr &source, const std::optional<QStringList> &libs,
    const std::optional<QStringList> &tables, const std::optional<QStringList> &cols)
{
    // Many sources have no INFORMATION_SCHEMA: the catalog model's column lists
    // (one schema rowset per library) give the same rows.
    QSet<QString> wanted;
    // With no column list, every column of the source is wanted; a named column the source lacks
    // throws.
    const QStringList names = cols ? *cols : source->ColList();
    for (const QString &name : names) {
        const ColDefPtr c = source->Column(name);
        if (!c)
            throw OmbError(3265, Source,
                QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                               "ordinal: %1.%2")
                    .arg(source->Name(), name));
        // Columns are wanted by Matchname rather than by name.
        wanted.insert(c->Matchname());
    }
    QList<LibDefPtr> libraries;
    // Library names the catalog does not know are skipped.
    if (libs) {
        for (const QString &name : *libs)
            if (const LibDefPtr lib = GetLibrary(name))
                libraries << lib;
    } else {
        for (const LibDefPtr &lib : GetLibraries())
            libraries << lib;
    }
    QList<MatchRow> rows;
    for (const LibDefPtr &lib : libraries) {
        lib->LoadAllColumns(nullptr);
        // Yielding after each library's load lets a stop request end the scan between libraries.
        yieldEvents();
        for (const TableDefPtr &t : lib->Tables()) {
            // The source is never matched against itself, and a table list, when given, filters by
            // unqualified table name.
            if (t->QualName() == source->QualName() || (tables && !tables->contains(t->Name())))
                continue;
            for (const ColDefPtr &c : t->Columns())
                if (wanted.contains(c->Matchname()))
                    rows << MatchRow { lib->Name(), t->Name(), c->Name() };
        }
    }
    // As the query orders them: by library and table, each table's rows together.
    std::stable_sort(rows.begin(), rows.end(), [](const MatchRow &a, const MatchRow &b) {
        // Stable, so each table's rows keep their column order. The grouping below relies on all
        // of a table's rows being adjacent.
        return a.schema != b.schema ? a.schema < b.schema : a.table < b.table;
    });
    return rows;
}

L2Coll<LinkCandidatePtr> ERTrace::CrossMatch(const TableDefPtr &source, const std::optional<QStringList> &libs,
    const std::optional<QStringList> &tables, const std::optional<QStringList> &cols, bool uniqueOnly)
{
    // Columns whose match name hits more than one column of one table; rebuilt on every cross
    // match.
    m_ambiguous.clear();
    const QList<MatchRow> rows = CatalogModel::AS400Mode() ? hostMatchRows(source, libs, tables, cols)
                                                           : catalogMatchRows(source, libs, tables, cols);
    const qint32 count = qint32(rows.size());
    emit TablesRecovered(count);

    QList<ColumnMatch> matches;
    std::optional<ColumnMatch> current;
    QString currentKey;
    qint32 row = 0;
    const auto addAmbiguous = [this](const ColumnCollection &found) {
        for (const ColDefPtr &c : found)
            if (!m_ambiguous.contains(c))
                m_ambiguous << c;
    };
    for (const MatchRow &r : rows) {
        ++row;
        emit ProcessingTable(count, row, r.table);
        yieldEvents();
        // A row without a table name still counts for progress.
        if (r.table.isEmpty())
            continue;
        const QString key = r.schema + QLatin1Char('.') + r.table;
        // A new schema.table key closes the current group, and a group without pairs is dropped.
        if (key != currentKey) {
            if (current && !current->matchNames.isEmpty())
                matches << *current;
            currentKey = key;
            current = ColumnMatch {};
            current->other = GetLibrary(r.schema)->Table(r.table);
        }
        // A table the catalog does not hold under that library pairs nothing.
        if (current->other) {
            const QString m = StripSkipChars(r.column);
            const ColumnCollection mine = source->FindMatches(m);
            const ColumnCollection theirs = current->other->FindMatches(m);
            if (mine.Count() > 1)
                addAmbiguous(mine);
            if (theirs.Count() > 1)
                addAmbiguous(theirs);
            // A match name pairs only when it finds exactly one column on each side; a side with
            // several hits is recorded as ambiguous instead.
            if (mine.Count() == 1 && theirs.Count() == 1)
                current->add(m, mine.Item(1), theirs.Item(1));
        }
    }
    if (current && !current->matchNames.isEmpty())
        matches << *current;
    emit EvalingLinkCandidates(qint32(matches.size()));

    L2Coll<LinkCandidatePtr> result;
    qint32 counter = 0;
    const qint32 numMatches = qint32(matches.size());
    qint32 matchNo = 0;
    // Candidates are tried in this order: the foreign keys both ways, then the source's primary
    // key and indexes, then the other table's. Only the constraint candidates consume their pairs,
    // so the key and index passes never reuse the columns of a foreign key.
    for (ColumnMatch &m : matches) {
        ++matchNo;
        const TableDefPtr other = m.other;
        const QString group = other->QualName();
        // sourceIsOrigin: Tbl1 is the source and Cols1 its columns.
        const auto make
            = [&](const char *reason, const char *progress, char letter, bool sourceIsOrigin,
                  const LinkCandidate::RelationRef &relation, const QStringList &keyColumns, int k, bool consume) {
                  auto c = LinkCandidate::create();
                  c->ReasonCode = QString::fromUtf8(reason);
                  c->Relation = relation;
                  c->Tbl1 = sourceIsOrigin ? source : other;
                  c->Tbl2 = sourceIsOrigin ? other : source;
                  emit FoundCandidate(QString::fromUtf8(progress), numMatches, matchNo);
                  // Walks the first k key columns; one with no pair in this match is skipped, so
                  // Cols1 and Cols2 may be shorter than k.
                  for (int j = 0; j < k; ++j) {
                      const QString mn = StripSkipChars(keyColumns[j]);
                      const qsizetype at = m.matchNames.indexOf(mn);
                      if (at < 0)
                          continue;
                      c->Cols1 << (sourceIsOrigin ? m.source[at] : m.target[at]);
                      c->Cols2 << (sourceIsOrigin ? m.target[at] : m.source[at]);
                      if (consume)
                          m.remove(mn);
                  }
                  // A key is a letter for its kind (r, p or x) plus a counter shared by all
                  // groups, for example r1, p2, x3, so keys in the result are unique.
                  c->Key = QLatin1Char(letter) + QString::number(++counter);
                  // Grouped by the other table's qualified name.
                  result.Add(c, group, c->Key);
              };
        // A foreign key of the source that points to the other table gives a link with the source
        // as origin.
        for (const FKdefPtr &fk : source->Foreignkeys().items()) {
            if (fk->PrimaryLibName != other->LibName() || fk->PrimaryTableName != other->Name())
                continue;
            const QStringList keyCols = canonical(source, fk->ColList());
            // k is how many leading key columns the source-side pairs cover; at 0 there is no
            // candidate.
            const qint32 k = SALeadMatch(m.names(m.source), keyCols);
            if (k > 0)
                make("FK Ref From Source", "Referential constraint", 'r', true, fk, keyCols, k, true);
        }
        // A foreign key of the other table that points to the source gives a link with the other
        // table as origin.
        for (const FKdefPtr &fk : other->Foreignkeys().items()) {
            if (fk->PrimaryLibName != source->LibName() || fk->PrimaryTableName != source->Name())
                continue;
            const QStringList keyCols = canonical(other, fk->ColList());
            const qint32 k = SALeadMatch(m.names(m.target), keyCols);
            if (k > 0)
                make("FK Ref From`Target", "Referential constraint", 'r', false, fk, keyCols, k, true);
        }
        // A key of the source that the pairs cover makes the other table the origin, pointing at
        // the source.
        if (const PKDefPtr pk = source->PrimaryKey()) {
            const QStringList keyCols = canonical(source, pk->ColList());
            const qint32 k = SALeadMatch(m.names(m.source), keyCols);
            if (k > 0)
                make("Primary Key From Source", "PK Reference", 'p', false, pk, keyCols, k, false);
        }
        for (const KeyDefPtr &ix : source->Keys().items()) {
            const QStringList keyCols = canonical(source, ix->ColList());
            const qint32 k = SALeadMatch(m.names(m.source), keyCols);
            // With uniqueOnly, an index counts only when IsUnique(k) gives a nonzero value.
            if (k > 0 && (!uniqueOnly || ix->IsUnique(k).toDouble() != 0))
                make("Infrence From` Source` Key", "Infrence From`Source Key", 'x', false, ix, keyCols, k, false);
        }
        // A key of the other table makes the source the origin.
        if (const PKDefPtr pk = other->PrimaryKey()) {
            const QStringList keyCols = canonical(other, pk->ColList());
            const qint32 k = SALeadMatch(m.names(m.target), keyCols);
            if (k > 0)
                make("Primary Key from `Target", "Primary Key of`Target", 'p', true, pk, keyCols, k, false);
        }
        for (const KeyDefPtr &ix : other->Keys().items()) {
            const QStringList keyCols = canonical(other, ix->ColList());
            const qint32 k = SALeadMatch(m.names(m.target), keyCols);
            if (k > 0 && (!uniqueOnly || ix->IsUnique(k).toDouble() != 0))
                make("Inference from Target Key", "Infrence from`Target", 'x', true, ix, keyCols, k, false);
        }
    }
    // A table whose pairs fit no key or index adds no group to the result.
    return result;
}
