#pragma once

#include <QString>
#include <QStringList>

// What the trigger declaration wizard's fields hold; text() is the heading of
// the CREATE TRIGGER statement they describe.
struct TriggerDeclaration
{
    QString library;
    QString tableName;
    QString timing = QStringLiteral("BEFORE");
    QString event = QStringLiteral("INSERT");
    QString forEach = QStringLiteral("FOR EACH ROW");
    QString mode = QStringLiteral("MODE DB2SQL");
    QString name;
    QString oldRowAs;
    QString newRowAs;
    QString oldTableAs;
    QString newTableAs;
    // Catalog names of the ticked update columns, in grid order.
    QStringList updateColumns;

    QString text(const QString &catalogSeparator) const;
};
