#pragma once
#include <ombQueryWizard/ombQWCollection.h>
#include <ombQueryWizard/ombQWExpression.h>

// The named expressions keyed by name.
class OMB_QUERYWIZARD_EXPORT ombQWExpressions : public ombQWCollection<ombQWExpression>
{
public:
    bool Exists(const QString &name) const { return Contains(name); }
    std::shared_ptr<ombQWExpression> AddExpression(
        const QString &name, const QString &text, int dataType, int precision, int scale);
    // Changes the expression in place, so output columns holding it follow.
    void UpdateExpression(const QString &name, const QString &text, int dataType, int precision, int scale);
    // Gives the expression a new name and key at the same position; refused when
    // the new name belongs to another expression.
    void RenameExpression(const QString &oldName, const QString &newName);
};
