#pragma once
#include "IsamTarget.h"

#include <QString>

// What the file formats share: where the table's file goes. A folder target
// (dBASE, HTML, text) makes <folder>/<table name><suffix> and refuses a name
// that would reach outside the folder or a file that is there already; a
// workbook target (Excel, Lotus) writes the file it was opened on, which must
// be new, since a workbook is written whole and another one's sheets would be
// lost. Each file is put in place by a rename that refuses to replace a file:
// one made under the name during the export (a second export to the same
// table, at the same time) is kept, and this export's file is not.
class IsamFileTarget : public IsamTarget
{
public:
    bool tableExists(const QString &name) const override;

    // A table name usable as a file name: no folder separators, no ".." and no
    // control characters, not empty. False with the reason in *why.
    static bool validFileName(const QString &name, QString *why);
    // A folder target's file for a table: the name as it is when it ends in
    // one of the suffixes, else with the first suffix added.
    static QString fileNameFor(const QString &name, const QStringList &suffixes);

protected:
    enum class Place { Folder, Workbook };
    IsamFileTarget(Place place, QString path, QStringList suffixes);

    // Checks the name and the columns and finds the file; false with the
    // reason in error().
    bool prepareTable(const QString &name, const QList<IsamColumn> &columns);
    const QString &filePath() const { return m_filePath; }
    // For a finish() whose rename found a file of the name: the export is not
    // kept, and says so. Always false.
    bool madeMeanwhile(const QString &file);
    const QString &tableName() const { return m_tableName; }

private:
    Place m_place;
    QString m_path;
    QStringList m_suffixes;
    QString m_filePath;
    QString m_tableName;
};
