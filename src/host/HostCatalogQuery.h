#pragma once
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class AdoConnection;
class AdoRecordset;

// The small steps every host-catalog reader of this module takes: a query with
// text parameters, a CL command through the host command processor, and the
// text of a column value (a null value reads as empty).
class HostCatalogQuery
{
public:
    // The catalog separator as it may go into SQL text: "/" stays, anything
    // else (empty, or a character that would change the statement) reads as ".".
    static QString separator(const QString &given);
    // The session's separator, checked as above.
    static QString separator();

    // A client-side recordset of the query, its markers bound to the values as text.
    static std::shared_ptr<AdoRecordset> open(const std::shared_ptr<AdoConnection> &connection, const QString &sql,
        const QList<QString> &values, long cacheSize = 100);
    // Runs the CL command through the host command processor; raises the provider's error.
    static void command(const std::shared_ptr<AdoConnection> &connection, const QString &cl);

    static QString text(const QVariant &value);
    static bool isNull(const QVariant &value);
};
