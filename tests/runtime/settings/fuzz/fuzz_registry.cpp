// The bytes are the current user's settings file: the store must read whatever it
// holds (keys, values of every type, the order entry) without crashing.
#include <ombRuntime/RegistryStore.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Walks the keys below path, reading every value, a bounded number of keys deep.
void walk(const QString &path, int depth, int *budget)
{
    if (depth > 8 || --*budget < 0)
        return;
    for (const auto &v : RegistryStore::values(RegistryStore::CurrentUser, path)) {
        RegistryStore::Value found;
        (void)RegistryStore::findValue(RegistryStore::CurrentUser, path, v.name, &found);
    }
    for (const auto &child : RegistryStore::subKeys(RegistryStore::CurrentUser, path))
        walk(path.isEmpty() ? child : path + QLatin1Char('\\') + child, depth + 1, budget);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The store's files live in a folder of this run's own, never the user's.
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).absolutePath().toUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static qint64 tick = 0;
    const QString path = RegistryStore::fileName(RegistryStore::CurrentUser);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    // A new time for every input, so that a cached copy of the file is never reused.
    file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000 + ++tick), QFileDevice::FileModificationTime);
    file.close();

    int budget = 200;
    walk(QString(), 0, &budget);
    (void)RegistryStore::keyExists(RegistryStore::CurrentUser, QStringLiteral("Software\\Ombrix"));
    return 0;
}
