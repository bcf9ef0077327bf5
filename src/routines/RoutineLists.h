#pragma once

#include "RoutineSource.h"

#include <ombRuntime/AdoRecordset.h>

#include <QString>
#include <QStringList>

#include <memory>

class AdoConnection;

// The library a routine list is read for, as the tab's combo gives it.
struct LibraryChoice
{
    QString library;
    // Item 0 ("<All Libraries>") is the selected item.
    bool allItem = false;
};

// The statements and schema rowsets behind the routine editor's procedure,
// function and trigger lists. Each read returns an open recordset for the grid;
// failures raise OmbError for the window to show.
class RoutineLists
{
public:
    static QString allLibraries() { return QStringLiteral("<All Libraries>"); }

    static QString procedureSql400(const QString &separator, bool filtered);
    // The older row-by-row procedure list: the same columns without names given to
    // the language, filtered by an upper-case library.
    static QString procedureRowsSql400(const QString &separator, bool filtered);
    // Its rows, each record's values joined by TAB (a null value as one blank);
    // an empty library reads every library.
    static QStringList procedureRows400(
        const std::shared_ptr<AdoConnection> &connection, const QString &separator, const QString &library);
    static QString procedureSqlDb2(const LibraryChoice &choice);
    static QString functionSql400(const QString &separator, bool filtered);
    static QString functionSqlDb2(const LibraryChoice &choice);
    static QString triggerSql(const QString &separator, bool filtered);

    // Two-line headings carry one carriage return between their lines.
    static QStringList procedureHeadings400();
    static QStringList procedureHeadingsDb2();
    static QStringList functionHeadings400();
    static QStringList triggerHeadings();

    // The schema-rowset list of all libraries leaves out the database's own
    // schemas (pg_catalog, information_schema and the like) unless asked for them.
    static AdoRecordsetPtr procedures(const std::shared_ptr<AdoConnection> &connection, const QString &separator,
        RoutineSource source, const LibraryChoice &choice, bool includeSystemSchemas = false);
    // A schema that belongs to the database system rather than to its users.
    static bool isSystemSchema(const QString &schema);
    static AdoRecordsetPtr functions(const std::shared_ptr<AdoConnection> &connection, const QString &separator,
        RoutineSource source, const LibraryChoice &choice);
    static AdoRecordsetPtr triggers(
        const std::shared_ptr<AdoConnection> &connection, const QString &separator, const LibraryChoice &choice);

    // The procedure name of a CREATE PROCEDURE text: the word between the keyword
    // and the parenthesis that follows it, without library. Raises OmbError when
    // the text has no such name.
    static QString GetProcName(const QString &text);
};
