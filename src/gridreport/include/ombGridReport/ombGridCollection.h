#pragma once
#include <ombGridReport/ombGridErrors.h>

#include <QList>
#include <QString>
#include <QVariant>

#include <cmath>
#include <memory>
#include <utility>

// An ordered collection of shared parts as the model's callers know it from VB:
// positions count from 1, keys compare without regard to letter case, a second
// item under a key already present is refused, and an item may also be added
// without a key. Item and Remove take a text as a key and a number as a position.
//
// Collections are handed out as shared pointers: the report replaces a whole
// collection (ClearGroups, reading a report element), and a caller that still
// holds the old one keeps the old items.
template <class T> class ombGridCollection
{
    struct Entry
    {
        QString key;
        bool keyed = false;
    };

public:
    using ItemPtr = std::shared_ptr<T>;

    explicit ombGridCollection(QString source = QStringLiteral("Collection"))
        : m_source(std::move(source))
    {
    }

    int Count() const { return int(m_items.size()); }

    ItemPtr Item(const QVariant &keyOrPosition) const { return m_items[indexFor(keyOrPosition)].second; }
    ItemPtr Item(int position) const { return m_items[indexForPosition(position)].second; }
    ItemPtr Item(const QString &key) const { return m_items[indexForKey(key)].second; }

    bool Contains(const QString &key) const { return findKey(key) >= 0; }
    // 1-based position of the key, 0 when absent.
    int PositionOf(const QString &key) const { return findKey(key) + 1; }
    // 1-based position of the very object, 0 when absent.
    int PositionOf(const T *item) const
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items[i].second.get() == item)
                return i + 1;
        return 0;
    }

    // Appends under a key, or before the item at a 1-based position (before > 0).
    void Add(const ItemPtr &item, const QString &key, int before = 0)
    {
        checkItem(item);
        if (Contains(key))
            ombGridErrors::raise(ombGridErrors::DuplicateKey, m_source,
                QStringLiteral("This key is already associated with an element of this collection: %1").arg(key));
        insert(item, key, true, before);
    }
    // Appends without a key.
    void Add(const ItemPtr &item)
    {
        checkItem(item);
        insert(item, QString(), false, 0);
    }

    void Remove(const QVariant &keyOrPosition) { m_items.removeAt(indexFor(keyOrPosition)); }

    // The key an item was added under (empty for an item without a key).
    QString KeyAt(int position) const { return m_items[indexForPosition(position)].first.key; }

    class const_iterator
    {
    public:
        using Inner = typename QList<std::pair<Entry, ItemPtr>>::const_iterator;
        explicit const_iterator(Inner it)
            : m_it(it)
        {
        }
        const ItemPtr &operator*() const { return m_it->second; }
        const ItemPtr *operator->() const { return &m_it->second; }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_it == o.m_it; }
        bool operator!=(const const_iterator &o) const { return m_it != o.m_it; }

    private:
        Inner m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

    // The items in order, for callers that want a list.
    QList<ItemPtr> items() const
    {
        QList<ItemPtr> out;
        out.reserve(m_items.size());
        for (const auto &e : m_items)
            out.append(e.second);
        return out;
    }

private:
    void checkItem(const ItemPtr &item) const
    {
        if (!item)
            ombGridErrors::raise(ombGridErrors::ObjectNotSet, m_source, QStringLiteral("Object variable not set"));
    }

    void insert(const ItemPtr &item, const QString &key, bool keyed, int before)
    {
        if (before != 0 && (before < 1 || before > m_items.size()))
            ombGridErrors::raise(ombGridErrors::InvalidArgument, m_source,
                QStringLiteral("Invalid position %1 to insert before").arg(before));
        std::pair<Entry, ItemPtr> e { Entry { key, keyed }, item };
        if (before == 0)
            m_items.append(std::move(e));
        else
            m_items.insert(before - 1, std::move(e));
    }

    int findKey(const QString &key) const
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items[i].first.keyed && m_items[i].first.key.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    int indexForKey(const QString &key) const
    {
        const int i = findKey(key);
        if (i < 0)
            ombGridErrors::raise(ombGridErrors::InvalidArgument, m_source,
                QStringLiteral("No item with the key %1 in the collection").arg(key));
        return i;
    }

    int indexForPosition(int position) const
    {
        if (position < 1 || position > m_items.size())
            ombGridErrors::raise(ombGridErrors::SubscriptOutOfRange, m_source,
                QStringLiteral("Position %1 is outside the collection (1 to %2)").arg(position).arg(m_items.size()));
        return position - 1;
    }

    int indexFor(const QVariant &v) const
    {
        switch (v.typeId()) {
        case QMetaType::QString:
        case QMetaType::QByteArray:
        case QMetaType::QChar:
            return indexForKey(v.toString());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool: {
            const double d = v.toDouble();
            // Written so that NaN fails too: converting it to an integer is undefined.
            if (!(d >= -2147483648.0 && d <= 2147483647.0))
                ombGridErrors::raise(ombGridErrors::Overflow, m_source, QStringLiteral("Overflow"));
            return indexForPosition(int(std::nearbyint(d)));
        }
        default:
            ombGridErrors::raise(ombGridErrors::TypeMismatch, m_source,
                QStringLiteral("A collection item is found by a text key or a number"));
        }
    }

    QString m_source;
    QList<std::pair<Entry, ItemPtr>> m_items;
};
