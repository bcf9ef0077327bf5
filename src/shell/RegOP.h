#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

// A general-purpose handle on one key of the per-user registry: reads all values
// of the key into a cache, writes values choosing the stored type from the value,
// lists sub-keys and deletes values and keys.
class RegOP
{
public:
    enum Option {
        NumbersAsStrings = 1,
        MultiStringsAsArrays = 2,
        ExpandStrings = 4,
        ShowErrors = 8,
    };

    RegOP();

    void setRoot(quint32 root);
    quint32 root() const { return m_root; }
    void setKey(const QString &path);
    const QString &key() const { return m_key; }
    void setOptions(int options);
    int options() const { return m_options; }

    // Writes a value; an invalid QVariant (Empty) is ignored.
    void setValue(const QString &name, const QVariant &value);
    // The cached value, or an invalid QVariant when the key has none of that name.
    QVariant value(const QString &name);
    // Name and value of every value, in stored order; empty when the key cannot be opened.
    QList<std::pair<QString, QVariant>> AllValues();
    QStringList AllKeys();
    bool DeleteValue(const QString &name);
    bool DeleteKey();
    int ValueCount();
    int KeyCount();

    // How often the values were read from the store (the cache is reused between reads).
    int loadCount() const { return m_loadCount; }

private:
    bool open();
    void report(const QString &message) const;
    void loadCache();
    QVariant convertForRead(quint32 type, const QVariant &data) const;

    quint32 m_root;
    QString m_key;
    int m_options = 0;
    bool m_open = false;
    bool m_cacheLoaded = false;
    QHash<QString, QVariant> m_cache; // keyed by lower-case name
    int m_loadCount = 0;
};
