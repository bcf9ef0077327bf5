/*
 * Holds the output columns in select-list order, inheriting ombQWCollection's rules. Aliases
 * therefore compare without regard to case, and an empty alias is never found.
 */
#pragma once
#include <ombQueryWizard/ombQWCollection.h>
#include <ombQueryWizard/ombQWDisplayColumn.h>

// The output columns in select-list order, keyed by their unique alias.
class OMB_QUERYWIZARD_EXPORT ombQWDisplayColumns : public ombQWCollection<ombQWDisplayColumn>
{
public:
    inline static const QString ExpressionsTable = QStringLiteral("_Expressions");

    void RemoveTable(const QString &table);
    void Move(int oldPos, int newPos);
    std::shared_ptr<ombQWDisplayColumn> AddDBColumn(const QString &table, const QString &column, int pos = 0);
    std::shared_ptr<ombQWDisplayColumn> AddExpression(
        const QString &name, int pos, const std::shared_ptr<ombQWExpression> &expression);
    // True only for a non-empty alias already used as a key, compared without regard to case.
    bool IsInCol(const QString &alias) const { return Contains(alias); }

private:
    QString uniqueAlias(const QString &name) const;
    std::shared_ptr<ombQWDisplayColumn> place(std::shared_ptr<ombQWDisplayColumn> column, int pos);
};
