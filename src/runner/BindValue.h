#pragma once
#include <QString>
#include <QVariant>

// How the parameter dialog turns the text of a line into the value it binds, by
// the parameter's ADO type, and how a value shows as text on a line.
namespace BindValue {

// The keyword that binds a database NULL (compared trimmed, without regard to case).
inline const QString NullKeyword = QStringLiteral("#NULL#");

// The text a line shows for a value: "#NULL#" for a database NULL, dates as
// "yyyy-MM-dd hh:mm:ss" (without the time at midnight), numbers without
// grouping, Booleans as "True"/"False".
QString displayText(const QVariant &value);

// Checks and converts text for parameter number n (1-based) of the ADO type
// with the given length (size or precision). Returns false with the message the
// user sees when the text does not fit the type. A parameter of no type
// (adVariant) takes a number for a text that reads as a plain number without a
// leading zero, else the text.
bool convert(int adoType, qint64 length, const QString &text, int n, QVariant *value, QString *message);

// The number a numeric text stands for, accepting what the locale-free numeric
// test accepts: thousands separators, a currency sign, parentheses or a
// trailing sign for negatives, an exponent, and the &H and &O prefixes.
// decimalText receives the value as exact digits when the text has no exponent.
// An &H or &O literal beyond a signed 64-bit integer gives infinity, which the
// conversion reports as out of range.
bool parseNumber(const QString &text, double *value, QString *decimalText);

} // namespace BindValue
