#pragma once
#include <ombGridReport/ombGridReportExport.h>

#include <QString>

// Error numbers of the grid-report model. They are VB's own numbers, because the
// windows built on the model show and test them as such.
namespace ombGridErrors {

constexpr long InvalidArgument = 5; // also: a key that is not in a collection
constexpr long Overflow = 6;
constexpr long SubscriptOutOfRange = 9; // a position outside 1..Count
constexpr long TypeMismatch = 13;
constexpr long ObjectNotSet = 91;
constexpr long DuplicateKey = 457;

// Throws OmbError with the number, the raising class as source and the description.
[[noreturn]] OMB_GRIDREPORT_EXPORT void raise(long number, const QString &source, const QString &description);

} // namespace ombGridErrors
