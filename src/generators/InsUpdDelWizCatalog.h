#pragma once
#include "InsUpdDelWizText.h"

#include <QList>
#include <QString>

#include <optional>

// What the statement wizard reads of the catalog model: the column
// descriptions of the chosen table and the name the statements give the table.
// The catalog model loads columns in either mode (the host column catalogue in
// AS/400 mode, the columns schema rowset otherwise), so the wizard and its
// column grids see one description of the table.
class InsUpdDelWizCatalog
{
public:
    // The table's columns in their catalog order; an error text when the table
    // is not in the library or its columns cannot be read (info is then empty).
    static std::optional<QString> loadColumnInfo(
        const QString &library, const QString &table, QList<InsUpdDelWizText::ColumnInfo> &info);
    // The table as the statements name it (InsUpdDelWizText::tableReference),
    // with the session's mode and the catalog's separator.
    static QString tableReference(const QString &library, const QString &table);
};
