#pragma once
#include <ombODBC400/OdbcExport.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <vector>

// The plain procedures shared by odbcenv, odbccon and odbcstmt, and the
// error numbering of the three classes.
namespace odbcmodules {

// Base of interface-defined COM error codes (0x80040000): every numbered error
// of the ODBC classes is this base plus an operation code.
inline constexpr std::int32_t ErrorBase = -2147221504;
// The number RaiseOdbcError raises for n.
inline constexpr std::int32_t errorNumber(int n)
{
    return n < 0 ? n : (n == 0 ? ErrorBase + 65001 : ErrorBase + n);
}

OMB_ODBC_EXPORT int MinLong(int a, int b);
OMB_ODBC_EXPORT int MaxLong(int a, int b);

// Conversions that never raise: a failed conversion gives the error value 1,
// an error value passes through unchanged.
OMB_ODBC_EXPORT QVariant SafeCDate(const QVariant &v);
OMB_ODBC_EXPORT QVariant SafeCDbl(const QVariant &v);
OMB_ODBC_EXPORT QVariant SafeCLng(const QVariant &v);
// "" for Null, otherwise the value formatted (VB Format); an invalid format raises.
OMB_ODBC_EXPORT QVariant SafeFormat(const QVariant &v, const QVariant &format = QVariant());
OMB_ODBC_EXPORT bool IsStringVar(const QVariant &v);

// Positional insertion, 1-based as in a VB Collection.
OMB_ODBC_EXPORT bool CollectionInsertAt(QVariantList &c, const QVariant &item, int p);
OMB_ODBC_EXPORT bool CollectionAppend(QVariantList &c, const QVariant &item);

// The nesting hourglass. The library has no screen pointer of its own: the
// program installs a hook that reads and sets its pointer (Qt::WaitCursor and
// back); without a hook only the depth counter moves.
OMB_ODBC_EXPORT void PushHourglass();
OMB_ODBC_EXPORT void PopHourglass();
OMB_ODBC_EXPORT int hourglassDepth();
inline constexpr int HourglassPointer = 11;
OMB_ODBC_EXPORT void setHourglassHook(std::function<int()> currentPointer, std::function<void(int)> setPointer);

// Where Errd shows its text. Code without a window never asks the user itself:
// the program installs a hook that shows a message box; without a hook the
// text goes to the Qt warning log.
OMB_ODBC_EXPORT void setMessageHook(std::function<void(const QString &)> show);
OMB_ODBC_EXPORT void showMessage(const QString &text);

OMB_ODBC_EXPORT bool SqlOK(int rc);

// n bytes from buffer[offset] as text (UTF-8 at the ODBC boundary), not trimmed.
OMB_ODBC_EXPORT QString BufToStr(const std::vector<unsigned char> &buffer, qsizetype offset, qsizetype n);
// The same text without the trailing white space of fixed-width columns, as
// the value readers return it; leading blanks are part of the value. Values
// that need no trimming are not copied a second time.
OMB_ODBC_EXPORT QString BufToRightTrimmedStr(const std::vector<unsigned char> &buffer, qsizetype offset, qsizetype n);
OMB_ODBC_EXPORT QByteArray BufToBytes(const std::vector<unsigned char> &buffer, qsizetype offset, qsizetype n);

// Raises the numbered error of operation code n (an OmbError).
[[noreturn]] OMB_ODBC_EXPORT void RaiseOdbcError(int n);
// Raises a run-time error that is not an operation code (VB numbers: 6 overflow,
// 9 subscript out of range, 13 type mismatch, 91 object not set).
[[noreturn]] OMB_ODBC_EXPORT void RaiseRuntimeError(int n);

} // namespace odbcmodules
