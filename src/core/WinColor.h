#pragma once
#include <QColor>
#include <QtGlobal>

// Colours are stored in settings as Windows colour values: red in the low byte,
// then green, then blue.
namespace omb {

QColor fromWinColor(quint32 value);
quint32 toWinColor(const QColor &color);

} // namespace omb
