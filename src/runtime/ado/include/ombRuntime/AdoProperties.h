#pragma once
#include <ombRuntime/AdoProperty.h>
#include <ombRuntime/RuntimeExport.h>

#include <QList>

// The Properties collection of a connection, command, recordset or field.
// Names are found without regard to case. Writing a property the collection does
// not hold raises adErrItemNotFound, as ADO does for a provider without it.
class OMB_RUNTIME_EXPORT AdoProperties
{
public:
    int Count() const { return int(m_items.size()); }
    // index from 0 or a name; raises adErrItemNotFound when absent
    AdoProperty &Item(int index);
    AdoProperty &Item(const QString &name);
    const AdoProperty &Item(int index) const;
    const AdoProperty &Item(const QString &name) const;
    AdoProperty &operator[](int index) { return Item(index); }
    AdoProperty &operator[](const QString &name) { return Item(name); }
    bool contains(const QString &name) const { return find(name) >= 0; }
    // the value, or an invalid QVariant when the collection has no such entry
    QVariant value(const QString &name) const;

    // Providers re-read their values on demand here; nothing is cached that could go stale.
    void Refresh() { }

    // Adds an entry or replaces the one of the same name.
    void set(const QString &name, int type, const QVariant &value, long attributes = adPropRead);
    void clear() { m_items.clear(); }

    QList<AdoProperty>::const_iterator begin() const { return m_items.cbegin(); }
    QList<AdoProperty>::const_iterator end() const { return m_items.cend(); }

private:
    int find(const QString &name) const;
    QList<AdoProperty> m_items;
};
