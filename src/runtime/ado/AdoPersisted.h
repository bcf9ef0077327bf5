#pragma once
// Private to the ADO stand-in: a recordset saved in ADO's XML persistence
// format (AdoRecordset::Save), read back for AdoRecordset::Open with adCmdFile.
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

struct AdoPersisted
{
    struct Field
    {
        QString name;
        int type = 0;
        long definedSize = 0;
        long attributes = 0;
        int precision = 255;
        int scale = 255;
    };
    QList<Field> fields;
    // Each value in the form a field of its type holds; a time or timestamp
    // with a fraction an AdoTimestamp with the digits the file gives.
    std::vector<QList<QVariant>> rows;
};

// The file's fields and rows; raises (AdoOdbc::raise) when it cannot be read
// or is not a saved recordset.
AdoPersisted readPersistedXml(const QString &fileName);
