#include <ombRuntime/TextPad.h>

QString PadLeft(const QString &text, int width, const QString &fill)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= width)
        return text;
    const QChar filler = fill.isEmpty() ? QLatin1Char(' ') : fill.at(0);
    return QString(width - int(trimmed.size()), filler) + trimmed;
}

QVariant PadRight(const QVariant &value, double width)
{
    const QString text = value.toString();
    if (text.size() < width)
        return text + QString(int(width) - int(text.size()), QLatin1Char(' '));
    return value;
}
