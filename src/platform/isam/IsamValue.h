#pragma once
#include "IsamType.h"

#include <QString>
#include <QVariant>

#include <optional>

struct AdoTimestamp;

// Values on their way into an export target. Every target checks a whole row
// with coerce() before it writes any of it, so a refused row leaves nothing
// half-written, and all targets refuse the same values for the same reasons.
namespace IsamValue {

// The value as the column keeps it, or an invalid QVariant with the reason in
// *error. Normal forms: omb::dbNull() for NULL; qlonglong for Short and Long;
// double for Single and Double, but for a whole number a double would round
// (beyond 2^53), which a Double column keeps as qlonglong, or as the text of
// its digits beyond 64 bits; the decimal text for Decimal and Currency
// ("-12.50" with the column's scale where the field has decimals of its own,
// IsamType::fixedScale, and Currency's four; as the grid shows it otherwise);
// QString for Text and LongText; QByteArray for Binary and LongBinary; QDate,
// QTime or QDateTime for DateTime; bool for Bit.
QVariant coerce(const IsamType &type, bool notNull, const QVariant &value, QString *error);
// A timestamp or time as a target whose own type holds milliseconds keeps it
// (dBASE's and Paradox's timestamp texts, Paradox 5.x's timestamp and time
// fields, a worksheet's cells): the QDateTime, or QTime for a time of day,
// with the first three digits of its fraction, those past them cut. Never
// rounded: rounding up would carry into the next second, and from the day's
// last millisecond into the next day (or past the end of a time of day);
// cut, the digits written are the grid's first ones.
QVariant millisecondValue(const AdoTimestamp &value);

// The value as the result grid shows it (ISO dates and times, a time's
// fraction with its type's digits, a double's fifteen digits, binary data in
// hexadecimal), for a refusal to name.
QString shown(const QVariant &value);
// Whether a double holds the whole number exactly (up to 2^53 either way).
inline bool exactInDouble(qlonglong n)
{
    constexpr qlonglong exact = qlonglong(1) << 53;
    return n >= -exact && n <= exact;
}

// A text as a reason names it: in quotes, and past 80 characters its first
// 77 and "...", so that a long text does not bury the reason.
QString quoted(const QString &text);

// The text of a normal-form value for text targets: ISO dates and times
// ("2024-03-01", "13:05:00", "2024-03-01 13:05:00", milliseconds only when not
// zero), a double as the grid shows it, a whole one up to 2^53 in its digits
// (ValueText::putExportDouble; "NaN", "Infinity" and "-Infinity"), "True"/"False", binary data in
// hexadecimal; empty for NULL.
QString text(const QVariant &value);
// The same text appended in UTF-8, without a QString on the way.
void appendUtf8(QByteArray &out, const QVariant &value);
// A text appended in UTF-8, as QString::toUtf8() gives it, without a
// QByteArray of its own on the way.
void appendText(QByteArray &out, QStringView text);

// The value as NaN or an infinity, when it is one: a double or float, or a
// text such as PostgreSQL and C write them ("NaN", "Infinity", "-inf").
// coerce() refuses them; IsamTarget::coerceRow() asks the target whether the
// column keeps them (IsamTarget::keepsNonFinite).
std::optional<double> nonFinite(const QVariant &value);

// A finite double in a number field of `decimals` places (a dBASE N field):
// the grid's fifteen digits rounded to those places (ValueText::fixedText),
// as every value of such a field is written. A value that is not zero but
// has no digit within those places (4.9e-324 in ten) would be written as
// zero, none of it kept: nothing then, with the reason in *why (to follow
// the value's name).
std::optional<QByteArray> fixedDigits(double value, int decimals, QString *why);

// Whether a decimal text keeps every digit as a double (15 significant digits
// or fewer, or a whole number up to 2^53); spreadsheet targets write others
// as text.
bool fitsDouble(const QString &decimal);

} // namespace IsamValue
