#pragma once
#include <ombRuntime/AdoField.h>
#include <ombRuntime/RuntimeExport.h>

#include <memory>
#include <vector>

class AdoRecordset;

// The Fields collection of a recordset: by position from 0, or by name without
// regard to case (PostgreSQL returns unquoted names in lower case while the
// windows ask in upper case). Append builds the columns of an in-memory
// recordset before it is opened.
class OMB_RUNTIME_EXPORT AdoFields
{
public:
    explicit AdoFields(AdoRecordset *owner)
        : m_owner(owner)
    {
    }
    AdoFields(const AdoFields &) = delete;
    AdoFields &operator=(const AdoFields &) = delete;

    int Count() const { return int(m_items.size()); }
    // Raises adErrItemNotFound when there is no such field.
    AdoField &Item(int index);
    AdoField &Item(const QString &name);
    const AdoField &Item(int index) const;
    const AdoField &Item(const QString &name) const;
    AdoField &operator[](int index) { return Item(index); }
    AdoField &operator[](const QString &name) { return Item(name); }
    const AdoField &operator[](int index) const { return Item(index); }
    const AdoField &operator[](const QString &name) const { return Item(name); }
    // -1 when absent; the field of exactly that name, else the first whose name
    // differs from it only in case
    int indexOf(const QString &name) const;

    // Only on a closed recordset; raises adErrObjectOpen otherwise and
    // adErrObjectInCollection for a name already present. attributes -1 means
    // unspecified (no flags). A value given here fills the field of the row an
    // AddNew starts when nothing else is given.
    void Append(const QString &name, int type, long definedSize = 0, long attributes = adFldUnspecified,
        const QVariant &fieldValue = QVariant());
    void Delete(const QString &name);
    void Delete(int index);
    void Refresh() { }

    class iterator
    {
    public:
        using Inner = std::vector<std::unique_ptr<AdoField>>::const_iterator;
        explicit iterator(Inner it)
            : m_it(it)
        {
        }
        AdoField &operator*() const { return **m_it; }
        AdoField *operator->() const { return m_it->get(); }
        iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const iterator &o) const { return m_it != o.m_it; }
        bool operator==(const iterator &o) const { return m_it == o.m_it; }

    private:
        Inner m_it;
    };
    iterator begin() const { return iterator(m_items.cbegin()); }
    iterator end() const { return iterator(m_items.cend()); }

private:
    friend class AdoRecordset;
    AdoField &add(const QString &name, int type, long definedSize, long attributes);
    void clear()
    {
        m_items.clear();
        m_defaults.clear();
    }

    AdoRecordset *m_owner;
    std::vector<std::unique_ptr<AdoField>> m_items;
    QList<QVariant> m_defaults;
};
