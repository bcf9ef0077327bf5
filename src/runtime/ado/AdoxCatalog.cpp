#include <ombRuntime/AdoxCatalog.h>

#include "AdoOdbc.h"
#include <ombRuntime/AdoConnection.h>

#include <ombRuntime/SafePath.h>

#include <QFile>
#include <QFileInfo>

std::shared_ptr<AdoConnection> AdoxCatalog::Create(const QString &connectionString)
{
    // The Jet string names the file; without NoCreat the SQLite driver makes it.
    QString odbc
        = AdoConnection::odbcConnectionString(QStringLiteral("MSDASQL"), connectionString, QString(), QString());
    QString path;
    for (const QString &part : connectionString.split(QLatin1Char(';'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            path = part.mid(eq + 1).trimmed();
    }
    if (path.isEmpty())
        AdoOdbc::raise(AdoErrorCode::adErrInvalidArgument,
            QStringLiteral("The connection string names no Data Source."), QStringLiteral("ADOX.Catalog"));
    // The name rule before anything looks at what is at the name.
    if (const QString problem = SafePath::nameProblem(path); !problem.isEmpty())
        AdoOdbc::raise(AdoErrorCode::E_FAIL, QStringLiteral("%1 cannot be used: %2").arg(path, problem),
            QStringLiteral("ADOX.Catalog"));
    if (QFileInfo::exists(path))
        AdoOdbc::raise(static_cast<qint32>(0x80040E17u), QStringLiteral("Database already exists: %1").arg(path),
            QStringLiteral("ADOX.Catalog"));
    auto conn = AdoConnection::create();
    conn->Open(QStringLiteral("Driver=SQLite3;Database=%1;StepAPI=1").arg(path));
    // SQLite writes the file at the first change; make it a real database now.
    conn->Execute(QStringLiteral("PRAGMA user_version = 1"));
    conn->Close();
    if (!QFileInfo::exists(path))
        AdoOdbc::raise(AdoErrorCode::E_FAIL, QStringLiteral("The database %1 could not be created.").arg(path),
            QStringLiteral("ADOX.Catalog"));
    Q_UNUSED(odbc);
    auto opened = AdoConnection::create();
    opened->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    opened->Open(QStringLiteral("Data Source=") + path);
    m_connection = opened;
    return opened;
}
