#pragma once
#include <ombRuntime/RuntimeExport.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

// Binary data as the program shows and writes it as text: two lower-case
// hexadecimal digits per byte and nothing around them ("00ff41"). The result
// grid, its copies and the text targets of the exports all write this one
// form, so that a value copied from the grid matches the same value exported.
namespace omb {

// Writes the 2 * n digits of the n bytes at data to out; returns the end.
OMB_RUNTIME_EXPORT char *writeBinaryHex(const char *data, std::size_t n, char *out);
OMB_RUNTIME_EXPORT void appendBinaryHex(QByteArray &out, QByteArrayView bytes);
OMB_RUNTIME_EXPORT QString binaryHex(QByteArrayView bytes);

} // namespace omb
