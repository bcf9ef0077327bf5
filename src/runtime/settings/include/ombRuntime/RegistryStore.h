#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ombRuntime/RuntimeExport.h>

// The per-user registry of the desktop: a tree of keys below a few roots, each key
// holding typed, named values. Kept in one INI file per root under the user's
// config folder. Key and value names compare without regard to case, as the
// registry's do; the spelling used first is kept.
class OMB_RUNTIME_EXPORT RegistryStore
{
public:
    enum Root : quint32 {
        ClassesRoot = 0x80000000u,
        CurrentUser = 0x80000001u,
        LocalMachine = 0x80000002u,
    };
    enum Type : quint32 {
        RegNone = 0,
        RegSz = 1,
        RegExpandSz = 2,
        RegBinary = 3,
        RegDword = 4,
        RegMultiSz = 7,
    };
    struct Value
    {
        QString name;
        Type type = RegSz;
        // QString for RegSz/RegExpandSz, quint32 for RegDword, QStringList for
        // RegMultiSz, QByteArray for RegBinary and any other type.
        QVariant data;
    };

    // Creates the key and its parents when missing; false only when the store cannot be written.
    static bool createKey(quint32 root, const QString &path);
    static bool keyExists(quint32 root, const QString &path);
    // Values in the key's stored order; empty when the key is missing.
    static QList<Value> values(quint32 root, const QString &path);
    static bool findValue(quint32 root, const QString &path, const QString &name, Value *out);
    // Writes a value, creating the key when missing.
    static bool setValue(quint32 root, const QString &path, const Value &value);
    static bool deleteValue(quint32 root, const QString &path, const QString &name);
    static QStringList subKeys(quint32 root, const QString &path);
    // Deletes a key; without recursive, a key that has sub-keys is refused.
    static bool deleteKey(quint32 root, const QString &path, bool recursive);

    // The file that holds a root (for diagnostics and tests).
    static QString fileName(quint32 root);
};
