#pragma once
#include "CatalogPointers.h"
#include "ERDnode.h"
#include "KeyedList.h"
#include "L2Coll.h"
#include "LinkCandidate.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

// The graph behind one relationship diagram: a node per table and a registered
// candidate per relationship, declared or inferred. It traces declared foreign
// keys in both directions (Build, TraceTable), matches columns against keys and
// indexes (PKmatch, IXmatch) and searches for undeclared relations through the
// column-match rows (CrossMatch). It draws nothing: the drawing side listens to
// linkRemoving and nodeRemoving to take away what it drew.
//
// One thread: a trace lets window events run once per table, a search once per
// row; a second trace or search started from such an event is refused, and
// stop() ends the running one with an error at its next yield.
class ERTrace : public QObject
{
    Q_OBJECT
public:
    // The depth the diagram window traces with.
    static constexpr qint32 FullDepth = 9999;

    explicit ERTrace(QObject *parent = nullptr);
    ~ERTrace() override;

    qint32 FromNodeColor = 16711680;
    qint32 ToNodeColor = 0;
    qint32 SelLinkColor = 255;

    qint32 MaxLevel() const { return m_maxLevel; }
    qint32 MinLevel() const { return m_minLevel; }
    qint32 UKcount() const { return m_ukCount; }
    const KeyedList<ERDnodePtr> &NodesByTable() const { return m_nodes; }
    const KeyedList<LinkCandidatePtr> &LinksByKey() const { return m_linksByKey; }
    // The candidates whose origin (destination) is the table, in registration order.
    QList<LinkCandidatePtr> LinksByOrg(const QString &qualName) const;
    QList<LinkCandidatePtr> LinksByDst(const QString &qualName) const;
    bool hasLinksByOrg(const QString &qualName) const { return m_byOrg.contains(qualName); }
    bool hasLinksByDst(const QString &qualName) const { return m_byDst.contains(qualName); }
    // Columns the last search left unpaired because their match name named several columns.
    const QList<ColDefPtr> &AmbiguousColumns() const { return m_ambiguous; }

    void Clear();
    ERDnodePtr GetNode(const QString &qualName) const { return m_nodes.Item(qualName); }
    LinkCandidatePtr GetLink(const QString &key) const { return m_linksByKey.Item(key); }
    QList<LinkCandidatePtr> LinksByOD(const TableDefPtr &ft, const TableDefPtr &tt) const;
    bool RemoveNode(const QString &qualName);
    void RemoveLink(const LinkCandidatePtr &candidate);
    QList<ERDnodePtr> DisConnectedNodes() const;
    qint32 RemoveDisconnectedNodes();
    FKdefPtr FKBetween(const TableDefPtr &ft, const TableDefPtr &tt) const;

    // Clear, then trace the table with the depth from level 0.
    void Build(const TableDefPtr &table, qint32 depth);
    // A dropped table traced into the existing graph without setting levels;
    // newNode tells whether the table was new.
    ERDnodePtr AddTableNode(const TableDefPtr &table, qint32 depth, bool *newNode);
    ERDnodePtr TraceTable(const TableDefPtr &table, qint32 depth, qint32 level, bool setLevel, bool *newNode = nullptr);
    ERDnodePtr GetOrAddNode(const TableDefPtr &table, bool *isNew = nullptr);
    // Gives the candidate the next "k" key and files it under its two tables.
    void RegisterLink(const LinkCandidatePtr &candidate);
    QString NextKey();
    // The registered foreign-key candidate that is the same link as the key's; nullptr otherwise.
    LinkCandidatePtr FindFKLink(const FKdefPtr &fk) const;

    // Columns of ft paired by match name with the primary key of tt, or with an
    // index; nullptr without a match for the first key column.
    LinkCandidatePtr PKmatch(const TableDefPtr &ft, const TableDefPtr &tt) const;
    LinkCandidatePtr IXmatch(const TableDefPtr &ft, const KeyDefPtr &index) const;

    // The non-declared search from the table over the chosen columns (all when
    // none given), in its own library unless allLibs; the result grouped by the
    // other table. With drawGraph the graph is rebuilt from it (the source at
    // level 0, referenced tables at -1, referring ones at +1) and every candidate
    // registered; the caller then lays it out and draws it.
    L2Coll<LinkCandidatePtr> DrawCrossMatch(const TableDefPtr &table, bool uniqueOnly, bool allLibs,
        const std::optional<QStringList> &cols, bool drawGraph);
    L2Coll<LinkCandidatePtr> CrossMatch(const TableDefPtr &source, const std::optional<QStringList> &libs,
        const std::optional<QStringList> &tables, const std::optional<QStringList> &cols, bool uniqueOnly);

    static bool SAmemq(const QStringList &a, const QString &t) { return a.contains(t); }
    static qint32 SALeadMatch(const QStringList &a, const QStringList &t);
    static bool IsSameLink(const LinkCandidate &a, const LinkCandidate &b);
    static bool RedundantLink(const LinkCandidatePtr &candidate, const QList<LinkCandidatePtr> &list);
    // Null (an invalid value) for a null on either side gives b.
    static QVariant Gmax(const QVariant &a, const QVariant &b);

    bool busy() const { return m_busy; }
    // Ends a running trace or search at its next yield.
    void stop() { m_stopRequested = true; }

signals:
    void SelChange();
    void Tracing(const TableDefPtr &table);
    void TablesRecovered(qint32 numTables);
    void ProcessingTable(qint32 numTables, qint32 tableProcessedCnt, const QString &tableName);
    void EvalingLinkCandidates(qint32 nCandidates);
    void FoundCandidate(const QString &candidateType, qint32 numCandidates, qint32 currentCandidate);
    // Raised before a candidate leaves the graph, and before a node does.
    void linkRemoving(const LinkCandidatePtr &candidate);
    void nodeRemoving(const ERDnodePtr &node);
    // Raised by Clear, before the nodes go.
    void clearing();

private:
    class BusyScope;
    // One catalog row of a column whose match name is one of the source's.
    struct MatchRow
    {
        QString schema;
        QString table;
        QString column;
    };
    // The column-match rows, by library and table: from the host's catalog
    // views in AS/400 mode, from the catalog model's column lists otherwise.
    QList<MatchRow> hostMatchRows(const TableDefPtr &source, const std::optional<QStringList> &libs,
        const std::optional<QStringList> &tables, const std::optional<QStringList> &cols);
    QList<MatchRow> catalogMatchRows(const TableDefPtr &source, const std::optional<QStringList> &libs,
        const std::optional<QStringList> &tables, const std::optional<QStringList> &cols);
    void yieldEvents();
    QList<LinkCandidatePtr> LinksBetween(const QString &org, const QString &dst) const;
    LinkCandidatePtr keyMatch(const TableDefPtr &ft, const TableDefPtr &tt, const QStringList &keyColumns) const;

    qint32 m_maxLevel = 0;
    qint32 m_minLevel = 0;
    qint32 m_ukCount = 0;
    KeyedList<ERDnodePtr> m_nodes;
    QHash<QString, KeyedList<LinkCandidatePtr>> m_byOrg;
    QHash<QString, KeyedList<LinkCandidatePtr>> m_byDst;
    KeyedList<LinkCandidatePtr> m_linksByKey;
    QList<ColDefPtr> m_ambiguous;
    bool m_busy = false;
    bool m_stopRequested = false;
};
