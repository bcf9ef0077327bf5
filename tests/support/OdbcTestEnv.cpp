#include "OdbcTestEnv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdlib>
#include <memory>

namespace {

struct State
{
    std::unique_ptr<QTemporaryDir> dir;
    QHash<QString, QString> host; // variables read from the devhost env file
    bool initialised = false;
};

State &state()
{
    static State s;
    return s;
}

QString envOr(const char *name, const QString &fallback)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

// Reads lines of the form "export A=1 B=2" or "A=1".
QHash<QString, QString> readEnvFile(const QString &path)
{
    QHash<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1String("export ")))
            line = line.mid(7);
        const auto words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &w : words) {
            const int eq = w.indexOf(QLatin1Char('='));
            if (eq > 0) {
                QString value = w.mid(eq + 1);
                if (value.size() >= 2 && (value.startsWith('\'') || value.startsWith('"')))
                    value = value.mid(1, value.size() - 2);
                out.insert(w.left(eq), value);
            }
        }
    }
    return out;
}

QString hostVar(const char *name)
{
    const QByteArray v = qgetenv(name);
    if (!v.isEmpty())
        return QString::fromLocal8Bit(v);
    return state().host.value(QString::fromLatin1(name));
}

} // namespace

void OdbcTestEnv::init()
{
    State &s = state();
    if (s.initialised)
        return;
    s.initialised = true;
    // A death test's child runs this program again and may end without its
    // exit handlers (the program's own _exit at a signal): its folder is made
    // inside its parent's, which goes with the parent, and stays its own, so that
    // what the child writes never reaches the parent's later tests.
    const QString parent = qEnvironmentVariable("OMBRIX_TEST_PARENT_DIR");
    const QString base = !parent.isEmpty() && QDir(parent).exists() ? parent : QDir::tempPath();
    s.dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/ombrix-test-XXXXXX"));
    qputenv("OMBRIX_TEST_PARENT_DIR", QFile::encodeName(s.dir->path()));

    s.host = readEnvFile(hostEnvFile());

    // Tests never read or write the user's own settings.
    const QString config = s.dir->path() + QStringLiteral("/config");
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(s.dir->path() + QStringLiteral("/data")));
    const QString runtime = s.dir->path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QString ini;
    // The tests' database is thrown away with the run: no commit needs to wait
    // for the disk (with the driver's default, FULL, a test that commits row by
    // row spends its time in fsync, the longer the busier the machine).
    ini += QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\nStepAPI=1\nSyncPragma=OFF\n\n")
               .arg(sqliteDsn(), sqliteDatabasePath());
    const QString hostIni = hostVar("OMBRIX_HOST_ODBCINI");
    if (!hostIni.isEmpty()) {
        QFile f(hostIni);
        if (f.open(QIODevice::ReadOnly | QIODevice::Text))
            ini += QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
    }
    const QString iniPath = s.dir->path() + QStringLiteral("/odbc.ini");
    QFile out(iniPath);
    if (out.open(QIODevice::WriteOnly | QIODevice::Text))
        out.write(ini.toUtf8());
    out.close();
    qputenv("ODBCINI", QFile::encodeName(iniPath));
}

QString OdbcTestEnv::tempDir()
{
    return state().dir ? state().dir->path() : QDir::tempPath();
}

QString OdbcTestEnv::sqliteDatabasePath()
{
    return tempDir() + QStringLiteral("/sqlite-test.db");
}

QString OdbcTestEnv::sqliteConnectionString()
{
    return QStringLiteral("DSN=%1").arg(sqliteDsn());
}

QString OdbcTestEnv::hostEnvFile()
{
    return envOr("OMBRIX_HOST_DIR", QStringLiteral("/tmp/ombrix-devhost")) + QStringLiteral("/env");
}

QString OdbcTestEnv::hostValue(const QString &name)
{
    return hostVar(name.toLatin1().constData());
}

bool OdbcTestEnv::hostAvailable()
{
    return !hostDsn().isEmpty() && !hostVar("OMBRIX_HOST_ODBCINI").isEmpty();
}

bool OdbcTestEnv::hostRequired()
{
    return qgetenv("OMBRIX_REQUIRE_HOST") == "1";
}

QString OdbcTestEnv::hostDsn()
{
    return hostVar("OMBRIX_HOST_DSN");
}

QString OdbcTestEnv::hostUser()
{
    return hostVar("OMBRIX_HOST_UID");
}

QString OdbcTestEnv::hostPassword()
{
    return hostVar("OMBRIX_HOST_PWD");
}

QString OdbcTestEnv::hostConnectionString()
{
    return QStringLiteral("DSN=%1;UID=%2;PWD=%3").arg(hostDsn(), hostUser(), hostPassword());
}
