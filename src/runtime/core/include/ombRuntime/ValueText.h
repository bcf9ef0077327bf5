#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <ombRuntime/AdoTypes.h>

#include <QByteArray>
#include <QString>
#include <QStringView>

// The digits of dates, times and numbers as every writer of values writes
// them: the result grid, its copies, the exports and the saved recordset.
// One writer, so that a value reads the same wherever it goes. Each function
// writes at p and returns the end; none allocates.
namespace ValueText {

// v (0 <= v) in decimal, with leading zeros up to minDigits (at most 20).
OMB_RUNTIME_EXPORT char *putNumber(char *p, unsigned long long v, int minDigits = 1);

// Exactly `count` digits of v, the higher ones cut.
inline char *putDigits(char *p, unsigned long long v, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
    return p + count;
}

// "yyyy-mm-dd" from fields already checked; a year of more than four digits
// has them all.
inline char *putIsoDate(char *p, int year, int month, int day)
{
    p = putNumber(p, unsigned(year), 4);
    *p++ = '-';
    p = putDigits(p, unsigned(month), 2);
    *p++ = '-';
    return putDigits(p, unsigned(day), 2);
}

// "hh:mm:ss", then a point and the fraction's `fractionDigits` digits (its
// value `fraction`) where there are any: 123 and 3 for ".123", 120 and 6 for
// ".000120"; up to twelve digits (DB2's TIMESTAMP(12)). At most 21 characters.
inline char *putIsoTime(
    char *p, int hour, int minute, int second, unsigned long long fraction = 0, int fractionDigits = 0)
{
    p = putDigits(p, unsigned(hour), 2);
    *p++ = ':';
    p = putDigits(p, unsigned(minute), 2);
    *p++ = ':';
    p = putDigits(p, unsigned(second), 2);
    if (fractionDigits <= 0)
        return p;
    *p++ = '.';
    return putDigits(p, fraction, fractionDigits);
}

// Milliseconds as the grid shows a time that holds them: three digits where
// they are not zero, none where they are.
inline char *putIsoTimeMs(char *p, int hour, int minute, int second, int ms)
{
    return putIsoTime(p, hour, minute, second, unsigned(ms), ms != 0 ? 3 : 0);
}

// out = the Latin-1 text, in out's own buffer when it has room: a reader that
// keeps one string per column then makes most values without an allocation.
inline void setLatin1(QString &out, const char *p, qsizetype n)
{
    if (!out.isDetached() || out.capacity() < n) {
        out = QString::fromLatin1(p, n);
        return;
    }
    out.resize(n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        d[i] = char16_t(static_cast<unsigned char>(p[i]));
}

// A double as the grid shows it: fifteen significant digits, as VB's
// conversion to text writes them ("1E+15", "1.23456789012346E+17",
// "4.94065645841247E-324", "0.1"); "Infinity", "-Infinity" and "NaN" for the
// values that are no number. At most 32 characters.
OMB_RUNTIME_EXPORT char *putDouble(char *p, double v);
OMB_RUNTIME_EXPORT QString doubleText(double v);
// A Single (a float) as the grid shows it: seven significant digits, as VB's
// conversion to text writes a Single ("1.1", "3.402823E+38"): the digits of
// the float, never those of the double it widens to ("1.10000002384186").
// At most 32 characters.
OMB_RUNTIME_EXPORT char *putSingle(char *p, float v);
OMB_RUNTIME_EXPORT QString singleText(float v);
// The text an export writes for a double that a text holds: the grid's text,
// but a whole number below 2^53 in its exact digits ("1000000000000000", where
// the grid shows "1E+15"): such a number has every digit the source gave, and
// reads back as itself. Never a digit past the fifteen the grid shows of any
// other value.
OMB_RUNTIME_EXPORT char *putExportDouble(char *p, double v);
OMB_RUNTIME_EXPORT QString exportDoubleText(double v);
// A finite double's fifteen significant digits (those the grid shows) written
// out without an exponent: 9.22337203685478E+18 is "9223372036854780000",
// 1.5E-20 "0.000000000000000000015". Empty for a value that is no number.
OMB_RUNTIME_EXPORT QByteArray plainDigits(double v);

// A finite double in fixed notation with `decimals` places: a whole number up
// to 2^53 in its exact digits, any other from the fifteen significant digits
// the grid shows of it, rounded half away from zero to those places: 1e23 is "100000000000000000000000.00" with 2
// places, never the binary value's "99999999999999991611392.00". Empty for a value that is no number.
OMB_RUNTIME_EXPORT QByteArray fixedText(double v, int decimals);

// A fixed-width character column (CHAR, NCHAR: ADO's adChar and adWChar) pads
// each value with blanks to its width: those trailing blanks are the padding,
// not data. The grid and its copies, every export target and the saved
// recordset write such a value without them; leading blanks are data and
// stay, and a variable-width column's values (VARCHAR) keep every blank.
// Where the column's type is known, this is the one test of it: the number of
// the n characters (UTF-16 units or UTF-8 bytes) at p that are the value.
template <typename Char> inline qsizetype unpaddedSize(int adoType, const Char *p, qsizetype n)
{
    if (adoType != adChar && adoType != adWChar)
        return n;
    while (n > 0 && p[n - 1] == Char(' '))
        --n;
    return n;
}
inline QStringView unpadded(int adoType, QStringView text)
{
    return text.first(unpaddedSize(adoType, text.utf16(), text.size()));
}

} // namespace ValueText
