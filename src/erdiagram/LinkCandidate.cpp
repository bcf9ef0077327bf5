/*
 * Implements LinkCandidate's accessors over its Relation variant and column lists, and ERDnode's
 * qualified name. Constraint, primaryKey and index each return the held pointer of their own kind
 * or null, so at most one is non-null, and IsUnique tests them in that order. LoadFKDef fills a
 * candidate from a declared foreign key, resolving the column names on both tables and keeping
 * only pairs that both resolve.
 */
#include "LinkCandidate.h"

#include "ColDef.h"
#include "ERDnode.h"
#include "FKdef.h"
#include "KeyDef.h"
#include "PKDef.h"
#include "TableDef.h"

QString ERDnode::QualName() const
{
    return Table ? Table->QualName() : QString();
}

namespace {

// Takes at most n names; a null column gives an empty name, and an empty result becomes one empty
// name, so n of 0 gives a one-item list.
QStringList names(const QList<ColDefPtr> &cols, int n)
{
    QStringList out;
    for (int i = 0; i < n && i < cols.size(); ++i)
        out << (cols[i] ? cols[i]->Name() : QString());
    if (out.isEmpty())
        out << QString();
    return out;
}

} // namespace

FKdefPtr LinkCandidate::Constraint() const
{
    const auto *fk = std::get_if<FKdefPtr>(&Relation);
    return fk ? *fk : nullptr;
}

PKDefPtr LinkCandidate::primaryKey() const
{
    const auto *pk = std::get_if<PKDefPtr>(&Relation);
    return pk ? *pk : nullptr;
}

KeyDefPtr LinkCandidate::index() const
{
    const auto *ix = std::get_if<KeyDefPtr>(&Relation);
    return ix ? *ix : nullptr;
}

bool LinkCandidate::IsUnique() const
{
    if (const FKdefPtr fk = Constraint())
        return fk->Ncols() == Ncols();
    if (const PKDefPtr pk = primaryKey())
        return pk->Ncols() == Ncols();
    if (const KeyDefPtr ix = index()) {
        const QVariant v = ix->IsUnique(Ncols());
        // The index may answer with a bool or a number; any non-zero number counts as unique, and
        // an invalid value as not unique.
        return v.typeId() == QMetaType::Bool ? v.toBool() : v.toDouble() != 0;
    }
    return false;
}

QStringList LinkCandidate::ColList1() const
{
    return names(Cols1, Ncols());
}

QStringList LinkCandidate::ColList2() const
{
    return names(Cols2, Ncols());
}

QString LinkCandidate::FromCols() const
{
    // Zero columns give an empty string rather than the single empty name that ColList1 returns.
    return Ncols() == 0 ? QString() : ColList1().join(QLatin1Char(','));
}

QString LinkCandidate::ToCols() const
{
    return Ncols() == 0 ? QString() : ColList2().join(QLatin1Char(','));
}

void LinkCandidate::LoadFKDef(const FKdefPtr &fk)
{
    ReasonCode = QStringLiteral("Relational constraint");
    Relation = fk;
    Tbl1 = fk->ForeignTable();
    Tbl2 = fk->PrimaryTable();
    // With either table unresolved, the candidate keeps its reason and key but gets no columns.
    if (!Tbl1 || !Tbl2)
        return;
    // The referenced columns as the key names them; the primary key's when the rowset gave none.
    const QStringList referenced = fk->ReferencedColumns();
    // Key columns are numbered from 1 and referenced from 0. With referenced {"ID", ""}, the
    // second pair falls back to PrimaryColumn(2).
    for (int i = 1; i <= fk->Ncols(); ++i) {
        const ColDefPtr from = Tbl1->Column(fk->Column(i));
        const QString toName
            = i <= referenced.size() && !referenced[i - 1].isEmpty() ? referenced[i - 1] : fk->PrimaryColumn(i);
        const ColDefPtr to = Tbl2->Column(toName);
        // Pairs are kept or dropped together, so Cols1 and Cols2 stay equal in length and aligned.
        if (from && to) {
            Cols1 << from;
            Cols2 << to;
        }
    }
}
