/*
 * Builds the relation candidates sheet as an in-memory recordset. fieldNames fixes the columns and
 * sheet appends them as text fields, then writes one record per candidate group. side fills each
 * table's name, library and text, and kind sorts the link by what backs it. Only the group's first
 * candidate is read, and empty groups are skipped.
 */
#include "RelationCandidateRows.h"

#include "ColDef.h"
#include "FKdef.h"
#include "KeyDef.h"
#include "PKDef.h"
#include "TableDef.h"

#include <ombRuntime/AdoFields.h>
#include <ombRuntime/AdoTypes.h>

namespace RelationCandidateRows {

namespace {

// The width each text field is appended with.
constexpr long FieldSize = 128;

struct Side
{
    QString name, library, text;
};

// A null table gives three empty texts, so a candidate missing either side still yields a row.
Side side(const TableDefPtr &t)
{
    if (!t)
        return {};
    return { t->Name(), t->LibName(), t->Text() };
}

struct Kind
{
    QString direction, description, indexFile, indexLibrary, type;
};

// Checked in order: a foreign key constraint, then a primary key, then an index; only the index
// kind fills the index file and library. A candidate with none of the three gets an empty
// direction, description and type.
Kind kind(const LinkCandidate &c, bool toward)
{
    if (const FKdefPtr fk = c.Constraint())
        return { toward ? QStringLiteral("FK TO") : QStringLiteral("FK FROM"), fk->FK_NAME, {}, {},
            QStringLiteral("Confident") };
    if (const PKDefPtr pk = c.primaryKey())
        return { toward ? QStringLiteral("PK TO") : QStringLiteral("PK FROM"), pk->PK_Name, {}, {},
            QStringLiteral("Confident") };
    if (const KeyDefPtr ix = c.index())
        return { toward ? QStringLiteral("TO") : QStringLiteral("FROM"), ix->IndexComment, ix->IndexName, ix->IndexLib,
            QStringLiteral("Inducted") };
    return {};
}

} // namespace

QStringList fieldNames()
{
    return { QStringLiteral("TARGTABLE"), QStringLiteral("TARGLIB"), QStringLiteral("TARDESC"),
        QStringLiteral("FTABLE"), QStringLiteral("FLIB"), QStringLiteral("FTDESC"), QStringLiteral("TTABLE"),
        QStringLiteral("TLIB"), QStringLiteral("TTDESC"), QStringLiteral("LDIR"), QStringLiteral("FROMFIELD"),
        QStringLiteral("TOFIELD"), QStringLiteral("DTYPE"), QStringLiteral("LENG"), QStringLiteral("LDESC"),
        QStringLiteral("LFILE"), QStringLiteral("LLIB"), QStringLiteral("LTYPE"), QStringLiteral("REASON") };
}

AdoRecordsetPtr sheet(const TableDefPtr &table, const L2Coll<LinkCandidatePtr> &candidates)
{
    const QStringList names = fieldNames();
    AdoRecordsetPtr rs = AdoRecordset::create();
    for (const QString &name : names)
        rs->Fields().Append(name, adVarChar, FieldSize, adFldUnspecified);
    rs->Open();
    const Side target = side(table);
    for (const L2Coll<LinkCandidatePtr>::GroupPtr &group : candidates.El()) {
        // Item(1) is the group's first candidate; a null group or a group without one is skipped.
        const LinkCandidatePtr c = group ? group->Item(1) : nullptr;
        if (!c)
            continue;
        const Side from = side(c->Tbl1);
        const Side to = side(c->Tbl2);
        const QString fromField = c->ColList1().value(0);
        // A column the table no longer holds leaves its type and length empty.
        const ColDefPtr fromColumn = c->Tbl1 && !fromField.isEmpty() ? c->Tbl1->Column(fromField) : nullptr;
        // The same table read into another object is not the listed table.
        const Kind k = kind(*c, c->Tbl1 && c->Tbl1 == table);
        // The values follow fieldNames position by position. LENG stays empty when the length is
        // zero or less, so a column of length 0 gives "".
        const QStringList values { target.name, target.library, target.text, from.name, from.library, from.text,
            to.name, to.library, to.text, k.direction, fromField, c->ColList2().value(0),
            fromColumn ? fromColumn->dtype() : QString(),
            fromColumn && fromColumn->Lng() > 0 ? QString::number(fromColumn->Lng()) : QString(), k.description,
            k.indexFile, k.indexLibrary, k.type, c->ReasonCode };
        rs->AddNew();
        for (int i = 0; i < values.size(); ++i)
            rs->Fields().Item(i).setValue(values[i]);
        rs->Update();
    }
    // An empty recordset is at both its beginning and its end at once, so MoveFirst is only called
    // when a record exists.
    if (!(rs->Bof() && rs->Eof()))
        rs->MoveFirst();
    return rs;
}

} // namespace RelationCandidateRows
