#pragma once
#include <QString>
#include <ombRuntime/RuntimeExport.h>

#include <memory>

class AdoConnection;

// Where the local work database "OmbrixTemp.MDB" lives and how it is opened.
// It is a SQLite file; the file keeps its historical name. It lives in the
// user's data folder (QStandardPaths::AppLocalDataLocation) rather than the
// program folder: an installed program's folder is read-only and shared by
// every user, and the job log table in it is per user.
class OMB_RUNTIME_EXPORT AdoLocalDatabase
{
public:
    static QString fileName(); // "OmbrixTemp.MDB"
    static QString defaultPath(); // the folder above, created on demand, plus fileName()
    // The Jet connection string the start-up uses: "Data Source=" & path.
    static QString connectionString(const QString &path);
    // Opens the database at path with the Jet provider name, creating it when it
    // cannot be opened; raises when neither works.
    static std::shared_ptr<AdoConnection> openOrCreate(const QString &path);
};
