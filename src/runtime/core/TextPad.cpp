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
    // The width counts characters, as the host and the parameter dialog do: a
    // pair of UTF-16 units for one character outside the BMP counts once.
    const QString text = value.toString();
    qsizetype characters = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            --characters;
            ++i;
        }
    if (characters < width)
        return text + QString(int(width) - int(characters), QLatin1Char(' '));
    return value;
}
