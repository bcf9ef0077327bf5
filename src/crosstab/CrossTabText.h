#pragma once
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

// The texts of the cross-tab sheet and the numbers read back from them.
namespace CrossTabText {

inline QString nullText()
{
    return QStringLiteral("#NULL#");
}
inline QString notAvailableText()
{
    return QStringLiteral("#NA#");
}

// "###,###,###,##0": 1234567.6 -> "1,234,568", 0 -> "0".
QString raw(double value);
// "###,###,###,###": as raw, but 0 -> "".
QString rawTotal(double value);
// "###.00": 0 -> ".00", 50 -> "50.00", 1234.5 -> "1234.50".
QString percent(double value);
// "############0" applied to a cell text: "1,234" -> "1234"; a text that is no
// number stays as it is.
QString sortKey(const QString &text);
// The load time: "#,###.00##" of seconds (1234.5 -> "1,234.50", 0.25 -> ".25").
QString seconds(double value);
// Right-aligned in width characters; a longer text is returned whole.
QString FitToWidth(const QString &text, int width);
// The text of a value: "#NULL#" for NULL, else the value's plain text.
QString valueText(const QVariant &value);
// A heading: the value's text, trimmed.
QString heading(const QVariant &value);

// a * 100 / b; none when a or b is NULL or b is 0.
std::optional<double> PctOf(const QVariant &a, const QVariant &b);
// (b - a) * 100 / a; none when a or b is NULL or a is 0.
std::optional<double> PctChg(const QVariant &a, const QVariant &b);

// The number a cell text shows: blanks around, a sign, digits grouped by ","
// and one "." allowed ("1,234", "-5", ".50", "12.75"); none for any other
// text ("#NA#", "", a heading).
std::optional<double> number(const QString &text);
// A chart value: the number rounded to a whole number (halves away from 0),
// held to the signed 32-bit range; 0 for a text that is no number.
std::int32_t chartValue(const QString &text);
// The number as it is, 0 for a text that is no number.
double chartReal(const QString &text);

} // namespace CrossTabText
