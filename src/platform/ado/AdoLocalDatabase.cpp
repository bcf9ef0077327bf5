/*
 * Opens a local Jet database file through ADO, creating the file with an ADOX catalog when opening
 * fails. defaultPath puts the file in the application's writable local data folder and creates
 * that folder first. openOrCreate swallows any exception from the first Open; a failure of Create
 * or of the second Open propagates.
 */
#include <ombRuntime/AdoLocalDatabase.h>

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoxCatalog.h>

#include <QDir>
#include <QStandardPaths>

QString AdoLocalDatabase::fileName()
{
    return QStringLiteral("OmbrixTemp.MDB");
}

QString AdoLocalDatabase::defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(dir);
    return QDir(dir).filePath(fileName());
}

QString AdoLocalDatabase::connectionString(const QString &path)
{
    return QStringLiteral("Data Source=") + path;
}

std::shared_ptr<AdoConnection> AdoLocalDatabase::openOrCreate(const QString &path)
{
    auto conn = AdoConnection::create();
    conn->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    try {
        conn->Open(connectionString(path));
        return conn;
    } catch (...) {
    }
    AdoxCatalog catalog;
    catalog.Create(QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;") + connectionString(path));
    conn->Open(connectionString(path));
    return conn;
}
