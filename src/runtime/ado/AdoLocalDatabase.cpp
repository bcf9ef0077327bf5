#include <ombRuntime/AdoLocalDatabase.h>

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoxCatalog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString AdoLocalDatabase::asidePath(const QString &path)
{
    const QString first = path + QStringLiteral(".damaged");
    QString candidate = first;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = first + QString::number(n);
    return candidate;
}

std::shared_ptr<AdoConnection> AdoLocalDatabase::openOrCreate(const QString &path, QString *notice)
{
    if (notice)
        notice->clear();
    auto conn = AdoConnection::create();
    conn->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    try {
        conn->Open(connectionString(path));
        return conn;
    } catch (...) {
    }
    if (QFileInfo::exists(path)) {
        // A file that is there but does not open is kept for the user, not
        // overwritten: it may hold the only copy of a job log.
        const QString aside = asidePath(path);
        if (QFile::rename(path, aside) && notice)
            *notice = QStringLiteral("The local work database %1 could not be opened. It was moved to %2 and a new "
                                     "one was created.")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
    }
    AdoxCatalog catalog;
    catalog.Create(QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;") + connectionString(path));
    conn->Open(connectionString(path));
    return conn;
}
