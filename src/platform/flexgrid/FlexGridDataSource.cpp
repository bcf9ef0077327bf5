// The grid bound to a recordset, as the property sheet and the procedure
// status window show theirs.
#include "FlexGrid.h"

#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

#include <exception>

namespace omb {

namespace {

QString boundText(const QVariant &value)
{
    if (isDbNull(value) || !value.isValid())
        return QString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

} // namespace

void FlexGrid::setDataSource(AdoRecordset &rs, const std::function<QString(const QVariant &)> &cellText)
{
    const bool drawing = redraw();
    setRedraw(false);
    const int fixed = fixedCols();
    const int fields = rs.State() == adStateClosed ? 0 : rs.Fields().Count();
    clear();
    setRows(1);
    setFixedRows(1);
    setCols(fixed + fields);
    for (int i = 0; i < fields; ++i)
        setTextMatrix(0, fixed + i, rs.Fields().Item(i).Name());
    if (fields > 0) {
        try {
            // A forward-only cursor that has not moved yet cannot move back, and need not.
            rs.MoveFirst();
        } catch (const std::exception &) {
        }
        QStringList texts;
        while (!rs.Eof()) {
            texts.clear();
            for (int c = 0; c < fixed; ++c)
                texts << QString();
            for (int i = 0; i < fields; ++i)
                texts << (cellText ? cellText(rs.Fields().Item(i).Value()) : boundText(rs.Fields().Item(i).Value()));
            addRow(texts);
            rs.MoveNext();
        }
    }
    setRedraw(drawing);
}

} // namespace omb
