#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

// The value dictionary of one cross-tab dimension: each distinct value met
// gets a code (1, 2, ... in the order first met), and Sort puts the distinct
// values in order. Code 1 is the Null entry, present from the start; it counts
// as a value of the dimension once a database NULL (or an Empty) was encoded.
//
// Values are told apart by their exact typed value: texts by case, an empty
// text is not NULL, integers by value whatever their width, floating numbers
// by their bits (0.0 and -0.0 are two), dates and times to the millisecond,
// decimals by value; an integer 5 and a floating 5 are two values.
class CSVenum
{
public:
    // The hashed form of a value's identity.
    struct Key
    {
        char tag = 'N';
        qint64 number = 0;
        QString text;
        bool operator==(const Key &other) const
        {
            return tag == other.tag && number == other.number && text == other.text;
        }
    };

    struct SortResult
    {
        // The participating values in ascending order; with a NULL it is first.
        QList<QVariant> values;
        // For each sorted position, the entry's position among the
        // participating entries (its code minus skip), 1-based.
        std::vector<std::int32_t> index;
        // rank[code] = sorted position (1-based) of the entry with that code;
        // rank[0], and rank[1] without a NULL, are 0.
        std::vector<std::int32_t> rank;
    };

    CSVenum();

    static Key GenKey(const QVariant &value);
    // The code of the value, 0 when it is not in the dictionary. Changes nothing.
    std::int32_t Find(const QVariant &value) const;
    void Clear();
    // Distinct values of the dimension (the Null entry counts when HasNull).
    std::int32_t NumVals() const;
    // The value of code `code`; an invalid QVariant when there is none.
    QVariant Decode(std::int32_t code) const;
    std::int32_t Encode(const QVariant &value);
    // No result when there are no values.
    std::optional<SortResult> Sort() const;

    bool HasNull = false;

private:
    QList<QVariant> m_values;
    QHash<Key, std::int32_t> m_codes;
};

size_t qHash(const CSVenum::Key &key, size_t seed = 0) noexcept;
