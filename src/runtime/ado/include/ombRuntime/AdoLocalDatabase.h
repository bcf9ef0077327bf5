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
    // cannot be opened; raises when neither works. A file there that does not
    // open, or opens but fails SQLite's quick check (a damaged page), is first
    // moved to asidePath(path), and notice (when given) receives
    // the message that tells the user where it went; otherwise notice is empty.
    static std::shared_ptr<AdoConnection> openOrCreate(const QString &path, QString *notice = nullptr);
    // The first free name beside path for a damaged file: path + ".damaged",
    // then ".damaged2", ".damaged3", ...
    static QString asidePath(const QString &path);
};
