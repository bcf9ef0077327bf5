#pragma once
#include <QString>
#include <QStringList>

// The SELECT of the quick select picker: the marked columns in grid order, one
// per line after a tab, FROM the library and table (the table alone for a
// source without schemas). Names go through the DB2 name quoting.
class QuickSelectStatement
{
public:
    static QString build(const QStringList &columns, const QString &library, const QString &table,
        bool schemasSupported, const QString &separator);
};
