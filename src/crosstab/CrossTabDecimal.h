#pragma once
#include <QMetaType>
#include <QString>

// An exact decimal value of a NUMERIC or DECIMAL column, as the driver's
// digits. Cross-tab dimensions keep it apart from texts, so that such values
// sort by number and equal numbers written differently ("1.50", "1.5") are one
// value.
class CrossTabDecimal
{
public:
    CrossTabDecimal() = default;
    explicit CrossTabDecimal(const QString &digits);

    // The driver's text.
    const QString &text() const { return m_text; }
    // Sign, no leading zeros, no trailing fraction zeros: "-0012.500" -> "-12.5".
    const QString &canonical() const { return m_canonical; }
    bool valid() const { return m_valid; }
    double toDouble() const;

    // -1, 0 or 1 exactly, by value.
    static int compare(const CrossTabDecimal &a, const CrossTabDecimal &b);

private:
    QString m_text;
    QString m_canonical;
    bool m_valid = false;
};

Q_DECLARE_METATYPE(CrossTabDecimal)
