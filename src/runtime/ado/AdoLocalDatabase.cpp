#include <ombRuntime/AdoLocalDatabase.h>

#include <ombRuntime/AdoConnection.h>
#include <ombRuntime/AdoRecordset.h>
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

namespace {

// A file with a sound header but a damaged page opens without complaint and then
// fails every read ("database disk image is malformed"): SQLite's own quick
// check finds that at start-up, in a time that grows only with the file's size.
bool passesQuickCheck(AdoConnection &conn)
{
    const AdoRecordsetPtr rs = conn.Execute(QStringLiteral("PRAGMA quick_check"));
    const bool ok = rs && !rs->Eof() && rs->Fields().Item(0).Value().toString() == QLatin1String("ok");
    if (rs && rs->State() != adStateClosed)
        rs->Close();
    return ok;
}

} // namespace

std::shared_ptr<AdoConnection> AdoLocalDatabase::openOrCreate(const QString &path, QString *notice)
{
    if (notice)
        notice->clear();
    auto conn = AdoConnection::create();
    conn->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    try {
        conn->Open(connectionString(path));
        if (passesQuickCheck(*conn))
            return conn;
        conn->Close();
    } catch (...) {
        if (conn->State() != adStateClosed)
            conn->Close();
    }
    if (QFileInfo::exists(path)) {
        // A file that is there but does not open is kept for the user, not
        // overwritten: it may hold the only copy of a job log.
        const QString aside = asidePath(path);
        if (QFile::rename(path, aside) && notice)
            *notice = QStringLiteral("The local work database %1 could not be opened or is damaged. It was moved "
                                     "to %2 and a new one was created.")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside));
    }
    AdoxCatalog catalog;
    catalog.Create(QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;") + connectionString(path));
    conn->Open(connectionString(path));
    return conn;
}
