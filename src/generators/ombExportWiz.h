#pragma once
#include "ExportTypeList.h"

#include <QString>
#include <QStringList>

class AdoFields;

// The settings of one export (target type, folder, database file name, table
// name) and what follows from them before rows are copied: the browse
// filter, the connection text that names the target, making an empty target,
// and whether the target opens and already holds a table. Covers the export
// wizard's targets and five FoxPro types besides (written as dBASE files).
// Never asks and never raises: failures are False.
//
// The connection texts keep their desktop form ("provider=...;Data Source=...")
// for callers that show or store them; a path that holds ';' or braces is
// quoted inside them so that it cannot add settings. The targets themselves
// are opened by path, never through the text.
class ombExportWiz
{
public:
    static constexpr int NoType = 20;

    ombExportWiz();

    qint32 ExportType() const { return m_type; }
    void setExportType(qint32 type) { m_type = type; }
    QString ExportCatalogue() const { return m_catalogue; }
    void setExportCatalogue(const QString &folder) { m_catalogue = folder; }
    QString ExportFileName() const { return m_fileName; }
    void setExportFileName(const QString &name) { m_fileName = name; }
    QString ExportTableName() const { return m_tableName; }
    void setExportTableName(const QString &name) { m_tableName = name; }

    QString GetFileFilter(int typeIndex) const;
    QString ProviderString() const;
    QString ProviderStringDB(const QString &db) const;
    // False, with the message to show as it is in error (the name and why),
    // when it cannot be made (an existing file is never replaced).
    bool CreateDatabase(const QString &db, QString *error = nullptr) const;
    bool DatabaseExists(const QString &db, const QString &userId, const QString &password) const;
    bool TableExists(const QString &name) const;
    bool MakeSourceFromRecordset(const AdoFields &fields) const;

    static ExportTypeList::Family family(int typeIndex);

private:
    // The Access database file of the settings, in ExportCatalogue when one is given.
    QString accessPath(const QString &db) const;

    QStringList JetTypeNames;
    qint32 m_type = NoType;
    QString m_catalogue;
    QString m_fileName;
    QString m_tableName;
};
