/*
 * Manages the query's named expressions in a keyed collection. Adding appends an expression under
 * its name, updating rewrites its fields in place, and renaming re-keys it while keeping its
 * position.
 */
#include <ombQueryWizard/ombQWExpressions.h>

namespace {

void fill(ombQWExpression &e, const QString &name, const QString &text, int dataType, int precision, int scale)
{
    e.ExpressionName = name;
    e.ExpressionText = text;
    e.DataType = dataType;
    e.DataLength = precision;
    // The precision argument is stored in DataLength and the scale argument in Precision.
    e.Precision = scale;
}

} // namespace

std::shared_ptr<ombQWExpression> ombQWExpressions::AddExpression(
    const QString &name, const QString &text, int dataType, int precision, int scale)
{
    auto e = std::make_shared<ombQWExpression>();
    fill(*e, name, text, dataType, precision, scale);
    insertKeyed(e, name, Count());
    return e;
}

void ombQWExpressions::UpdateExpression(
    const QString &name, const QString &text, int dataType, int precision, int scale)
{
    fill(*Item(name), name, text, dataType, precision, scale);
}

void ombQWExpressions::RenameExpression(const QString &oldName, const QString &newName)
{
    const int position = PositionOf(oldName);
    const auto e = Item(oldName);
    // The duplicate check runs only when the new name differs from the old one, compared ignoring
    // case.
    if (oldName.compare(newName, Qt::CaseInsensitive) != 0 && Contains(newName))
        ombQWErrors::raise(ombQWErrors::DuplicateKey, QStringLiteral("Collection"),
            QStringLiteral("This key is already associated with an element of this collection: %1").arg(newName));
    Remove(position);
    e->ExpressionName = newName;
    // The expression is reinserted at the zero-based index of its old one-based position, so it
    // keeps its place.
    insertKeyed(e, newName, position - 1);
}
