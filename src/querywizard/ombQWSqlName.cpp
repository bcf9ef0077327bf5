#include "ombQWSqlName.h"

#include <ombRuntime/SqlText.h>

#include <QRegularExpression>

QString ombQWSqlName(const QString &name)
{
    // Catalogs of fixed-width names pad them with blanks, which are no part of it.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || omb::isSqlDelimitedName(trimmed))
        return trimmed;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The DB2 rule decides about reserved words, whatever the letter case: a
    // word it leaves alone in upper case is no reserved word.
    const QString upper = trimmed.toUpper();
    if (plain.match(trimmed).hasMatch() && omb::db2Name(upper) == upper)
        return trimmed;
    // Host system names (CUST#, @ADDR) are ordinary names there, written as they are.
    if (omb::db2Name(trimmed) == trimmed)
        return trimmed;
    return omb::sqlDelimitedName(trimmed);
}
