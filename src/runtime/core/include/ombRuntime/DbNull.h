#pragma once
#include <QVariant>
#include <ombRuntime/RuntimeExport.h>

// A database NULL travels as a QVariant holding std::nullptr_t, so that it stays
// distinct from an empty (invalid) QVariant and from an empty string. Every
// reader and writer of values decides NULL-ness through these two functions.
namespace omb {

OMB_RUNTIME_EXPORT QVariant dbNull();
OMB_RUNTIME_EXPORT bool isDbNull(const QVariant &value);
// VB's Empty: a QVariant that was never given a value.
OMB_RUNTIME_EXPORT bool isEmptyValue(const QVariant &value);

} // namespace omb
