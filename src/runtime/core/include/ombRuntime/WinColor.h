#pragma once
#include <QColor>
#include <QtGlobal>
#include <ombRuntime/RuntimeExport.h>

// Colours are stored in settings as Windows colour values: red in the low byte,
// then green, then blue.
namespace omb {

OMB_RUNTIME_EXPORT QColor fromWinColor(quint32 value);
OMB_RUNTIME_EXPORT quint32 toWinColor(const QColor &color);

} // namespace omb
