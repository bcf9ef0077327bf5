#pragma once
#include "G.h"
#include "IRelationCandidates.h"

#include <ombRuntime/AdoRecordset.h>

// The relation candidates sheet: the property sheet listing the candidates of
// one table, a row per candidate group and a column per field of
// RelationCandidateRows. One sheet serves every use while it is open; the next
// use after the user closed it makes a new one.
class RelationCandidatesSheet : public G, public IRelationCandidates
{
    Q_OBJECT
public:
    explicit RelationCandidatesSheet(QWidget *parent = nullptr);

    // Registers the sheet with the window registry (IRelationCandidates).
    static void registerWindow(QObject *owner = nullptr);
    // The open sheet, made when there is none.
    static RelationCandidatesSheet *sheet();

    // Lists the candidates, captioned with the table, and brings the sheet forward.
    void ShowCandidates(const TableDefPtr &source, const L2Coll<LinkCandidatePtr> &candidates) override;

    const AdoRecordsetPtr &rows() const { return m_rows; }

private:
    // The grid keeps its own copy of the texts; the recordset stays with the sheet as its source.
    AdoRecordsetPtr m_rows;
};
