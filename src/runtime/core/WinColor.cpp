/*
 * Converts between QColor and a packed Windows color value, whose low byte is red, then green,
 * then blue.
 */
#include <ombRuntime/WinColor.h>

namespace omb {

QColor fromWinColor(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

quint32 toWinColor(const QColor &color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

} // namespace omb
