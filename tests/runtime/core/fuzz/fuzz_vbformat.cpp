// The bytes are "text|format": the text goes through the value readers and, as a
// number, a date and itself, through the formatter with the format.
#include <ombRuntime/VbFormat.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype bar = bytes.indexOf('|');
    const QString text = QString::fromUtf8(bar < 0 ? bytes : bytes.left(bar));
    const QString format = bar < 0 ? QString() : QString::fromUtf8(bytes.mid(bar + 1));

    const double number = omb::vbVal(text);
    qint64 radix = 0;
    (void)omb::vbRadixLiteral(text, &radix);
    bool ok = false;
    const QDateTime date = omb::vbToDate(text, &ok);
    (void)omb::vbIsNumeric(text);
    (void)omb::vbIsDate(text);
    (void)omb::vbFormat(number, format);
    (void)omb::vbFormat(text, format);
    if (ok)
        (void)omb::vbFormat(date, format);
    return 0;
}
