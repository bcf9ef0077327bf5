#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <ombRuntime/RuntimeExport.h>

// The VB-style conversions that windows use again and again, with VB's rules:
// Format with VB format strings ("##,##0.000", "0.00%", "hh:mm:ss",
// "yyyy-mm-dd", "General Number", "Short Date", ...), Val, IsNumeric, IsDate.
// Number formats use '.' as decimal and ',' as thousands separator.
namespace omb {

// VB Format(value, format). An empty format gives the value's plain text.
// A database NULL formats as an empty string.
OMB_RUNTIME_EXPORT QString vbFormat(const QVariant &value, const QString &format);
// VB Val: the leading number of a text ("12abc" -> 12, "&H1F" -> 31, " 1 2" -> 12), 0 when none.
OMB_RUNTIME_EXPORT double vbVal(const QString &text);
// The value of an "&H" (hex) or "&O" (octal) literal, read up to its first
// character that is no digit of the radix. False when text is no such literal
// or its value does not fit a signed 64-bit integer.
OMB_RUNTIME_EXPORT bool vbRadixLiteral(const QString &text, qint64 *value);
// VB IsNumeric / IsDate on a value (text is parsed; numbers and dates are themselves).
// A text is numeric exactly when it has a value: Val reads it whole, and an
// "&H"/"&O" literal fits vbRadixLiteral.
OMB_RUNTIME_EXPORT bool vbIsNumeric(const QVariant &value);
// A text written as a number whose value no double holds ("1e999"), or an
// "&H"/"&O" literal beyond a signed 64-bit integer: not numeric, but a caller
// may tell the user it is out of range rather than no number.
OMB_RUNTIME_EXPORT bool vbIsNumberOutOfRange(const QString &text);
OMB_RUNTIME_EXPORT bool vbIsDate(const QVariant &value);
// VB CDate on text: ISO dates and times, and the US form m/d/yyyy [h:mm[:ss] [AM|PM]].
OMB_RUNTIME_EXPORT QDateTime vbToDate(const QString &text, bool *ok = nullptr);

} // namespace omb
