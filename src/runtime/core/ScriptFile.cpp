#include <ombRuntime/SafeFileReader.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/ScriptFile.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringDecoder>

#include <algorithm>

namespace {
constexpr char Utf8ByteOrderMark[] = "\xef\xbb\xbf";
constexpr char Utf16LeByteOrderMark[] = "\xff\xfe";
constexpr char Utf16BeByteOrderMark[] = "\xfe\xff";

// Windows-1252 at 0x80-0x9F. The five bytes Windows leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) read as the C1 controls of the same value, as Windows
// reads them, so that every byte of a file comes back unchanged.
constexpr char16_t Windows1252High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(Windows1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

std::optional<QByteArray> encodeWindows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        const auto *hit = std::find(std::begin(Windows1252High), std::end(Windows1252High), u);
        if (hit == std::end(Windows1252High))
            return std::nullopt;
        bytes.append(static_cast<char>(0x80 + (hit - std::begin(Windows1252High))));
    }
    return bytes;
}

QString tr(const char *s)
{
    return QCoreApplication::translate("ScriptFile", s);
}

// UTF-16 after its byte-order mark, code unit by code unit, so that every pair
// of bytes comes back as it was. What cannot come back (a last odd byte, half
// a surrogate pair) reads as U+FFFD and is named in *problem.
QString decodeUtf16(const QByteArray &bytes, bool bigEndian, bool *whole, QString *problem)
{
    constexpr qsizetype Bom = 2;
    const qsizetype units = (bytes.size() - Bom) / 2;
    const auto unitAt = [&](qsizetype i) {
        const auto a = static_cast<unsigned char>(bytes.at(Bom + 2 * i));
        const auto b = static_cast<unsigned char>(bytes.at(Bom + 2 * i + 1));
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    QString text(units, Qt::Uninitialized);
    QChar *out = text.data();
    *whole = true;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unitAt(i);
        out[i] = QChar(u);
        if (!QChar::isSurrogate(u))
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unitAt(i + 1))) {
            out[i + 1] = QChar(unitAt(i + 1));
            ++i;
            continue;
        }
        out[i] = QChar::ReplacementCharacter;
        if (*whole && problem)
            *problem = tr("it holds half a surrogate pair at byte %1").arg(Bom + 2 * i);
        *whole = false;
    }
    if ((bytes.size() - Bom) % 2 != 0) {
        text.append(QChar::ReplacementCharacter);
        if (*whole && problem)
            *problem = tr("it has an odd number of bytes (%1), as a file cut short has").arg(bytes.size());
        *whole = false;
    }
    return text;
}

QByteArray encodeUtf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    bytes.reserve(2 + 2 * text.size());
    bytes.append(bigEndian ? Utf16BeByteOrderMark : Utf16LeByteOrderMark, 2);
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}
} // namespace

QString ScriptFile::decode(const QByteArray &bytes, Encoding *encoding, bool *whole, QString *problem)
{
    bool complete = true;
    // Neither mark can start UTF-8 text (0xFE and 0xFF never occur in it).
    const bool littleEndian = bytes.startsWith(Utf16LeByteOrderMark);
    if (littleEndian || bytes.startsWith(Utf16BeByteOrderMark)) {
        if (encoding)
            *encoding = littleEndian ? Encoding::Utf16Le : Encoding::Utf16Be;
        QString text = decodeUtf16(bytes, !littleEndian, &complete, problem);
        if (whole)
            *whole = complete;
        return text;
    }
    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    Encoding e = Encoding::Utf8;
    if (utf8.hasError()) {
        e = Encoding::Windows1252;
        text = decodeWindows1252(bytes);
    } else if (bytes.startsWith(Utf8ByteOrderMark)) {
        e = Encoding::Utf8Bom;
        text.remove(0, 1);
    }
    if (encoding)
        *encoding = e;
    if (whole)
        *whole = complete;
    return text;
}

std::optional<QByteArray> ScriptFile::encode(const QString &text, Encoding encoding)
{
    if (encoding == Encoding::Windows1252)
        return encodeWindows1252(text);
    if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be)
        return encodeUtf16(text, encoding == Encoding::Utf16Be);
    QByteArray bytes = text.toUtf8();
    if (encoding == Encoding::Utf8Bom)
        bytes.prepend(Utf8ByteOrderMark);
    return bytes;
}

QString ScriptFile::encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf8Bom:
        return QStringLiteral("UTF-8 with byte order mark");
    case Encoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case Encoding::Utf16Le:
        return QStringLiteral("UTF-16 little-endian");
    case Encoding::Utf16Be:
        return QStringLiteral("UTF-16 big-endian");
    }
    return {};
}

ScriptFile ScriptFile::read(const QString &path, qint64 maxBytes)
{
    ScriptFile r;
    const SafeFileReader file = SafeFileReader::read(path, maxBytes);
    r.m_size = file.size();
    r.m_error = file.error();
    switch (file.status()) {
    case SafeFileReader::Status::Ok:
        break;
    case SafeFileReader::Status::NotRegular:
        r.m_status = Status::NotRegular;
        return r;
    case SafeFileReader::Status::TooLarge:
        r.m_status = Status::TooLarge;
        return r;
    case SafeFileReader::Status::BadName:
    case SafeFileReader::Status::Failed:
        r.m_status = Status::Failed;
        return r;
    }
    bool whole = true;
    QString problem;
    r.m_text = decode(file.bytes(), &r.m_encoding, &whole, &problem);
    if (!whole) {
        r.m_status = Status::NotText;
        r.m_error = tr("Cannot open \"%1\" as UTF-16 text: %2").arg(QDir::toNativeSeparators(path), problem);
        return r;
    }
    r.m_status = Status::Ok;
    return r;
}

bool ScriptFile::write(const QString &path, const QString &text, Encoding encoding, QString *error)
{
    const std::optional<QByteArray> bytes = encode(text, encoding);
    if (!bytes) {
        if (error)
            *error = tr("Cannot write \"%1\": the text has characters that %2 cannot hold")
                         .arg(QDir::toNativeSeparators(path), encodingName(encoding));
        return false;
    }
    return SafeFileWriter::writeFile(path, *bytes, error);
}
