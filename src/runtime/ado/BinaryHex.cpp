#include <ombRuntime/BinaryHex.h>

namespace omb {

char *writeBinaryHex(const char *data, std::size_t n, char *out)
{
    static constexpr char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        *out++ = digits[b >> 4];
        *out++ = digits[b & 0x0F];
    }
    return out;
}

void appendBinaryHex(QByteArray &out, QByteArrayView bytes)
{
    const qsizetype start = out.size();
    out.resize(start + 2 * bytes.size());
    writeBinaryHex(bytes.data(), std::size_t(bytes.size()), out.data() + start);
}

QString binaryHex(QByteArrayView bytes)
{
    QByteArray hex;
    appendBinaryHex(hex, bytes);
    return QString::fromLatin1(hex);
}

} // namespace omb
