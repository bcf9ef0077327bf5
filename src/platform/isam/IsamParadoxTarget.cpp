/*
 * Writes a Paradox table of level 3, 4 or 5 through pxlib. createTable() checks the column names,
 * maps each column type to a Paradox field, lays out the record and has pxlib create the table at
 * a temporary path from SafeFileWriter; then it points pxlib's read, seek, tell and write
 * callbacks at an IsamPagedFile on the same descriptor. appendRow() encodes each value into one
 * record buffer with putField() and hands it to PX_put_record. finish() closes the document,
 * patches the header down to level 3 or 4 where asked, flushes the pages and commits the temporary
 * file; any failure on the way goes through writeFailed(), which discards everything.
 */
#include "IsamParadoxTarget.h"

#include "IsamPagedFile.h"
#include "IsamValue.h"
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/BinaryHex.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

// pxlib's header declares C functions without saying so.
extern "C" {
#include <paradox.h>
}

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include <sys/stat.h>

// Given to pxlib as its error handler's user data, so libraryError() and the io callbacks all
// reach the same object through the document.
struct IsamParadoxTarget::Io
{
    // The library's first complaint.
    QString error;
    // The table's file once pxlib has written its first header.
    std::unique_ptr<IsamPagedFile> file;
};

namespace {

// Where the header keeps what this target changes.
constexpr int HeaderSizeAt = 0x02;
constexpr int VersionAt = 0x39;
constexpr int Version2At = 0x58;
// Level 4 added 32 bytes to the header before the field descriptions.
constexpr int Level4PartAt = 0x58;
constexpr int Level4PartSize = 0x20;
// The file-version byte of each level's header.
constexpr char Version3 = 0x03;
constexpr char Version4 = 0x09;
// Days from 1 January 1 (day 1 of a Paradox date) back to the start of the
// Julian day count.
constexpr qint64 JulianDayOfDayZero = 1721425;

QString systemText(int e)
{
    // A failure that left errno at 0 still reads as an I/O error.
    return QString::fromLocal8Bit(std::strerror(e ? e : EIO));
}

void libraryError(pxdoc_t *, int, const char *message, void *data)
{
    auto *io = static_cast<IsamParadoxTarget::Io *>(data);
    // Later messages are dropped, so the reason shown is the one that started the failure.
    if (io && io->error.isEmpty())
        io->error = QString::fromLocal8Bit(message).trimmed();
}

IsamPagedFile &fileOf(pxdoc_t *doc)
{
    // Only valid once createTable() has made the paged file; the callbacks that call this are
    // installed after that.
    return *static_cast<IsamParadoxTarget::Io *>(doc->errorhandler_user_data)->file;
}

size_t ioRead(pxdoc_t *doc, pxstream_t *, size_t size, void *data)
{
    return fileOf(doc).read(data, size);
}

int ioSeek(pxdoc_t *doc, pxstream_t *, long offset, int whence)
{
    return fileOf(doc).seek(offset, whence);
}

long ioTell(pxdoc_t *doc, pxstream_t *)
{
    return long(fileOf(doc).tell());
}

size_t ioWrite(pxdoc_t *doc, pxstream_t *, size_t size, void *data)
{
    return fileOf(doc).write(data, size);
}

void putShort(char *data, qint16 v)
{
    // The sign bit is flipped so the big-endian bytes sort in numeric order: 1 becomes 0x8001, -1
    // becomes 0x7FFF, and -32768 becomes 0x0000, the all-zero empty field.
    qToBigEndian(quint16(quint16(v) ^ 0x8000u), data);
}

void putLong(char *data, qint32 v)
{
    qToBigEndian(quint32(quint32(v) ^ 0x80000000u), data);
}

// Numbers sort as bytes: a positive one with its sign bit set, a negative
// one with every bit turned over.
void putNumber(char *data, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // For 1.0 the bits 0x3FF0000000000000 become 0xBFF0000000000000; for -1.0 the bits
    // 0xBFF0000000000000 become 0x400FFFFFFFFFFFFF. Both 0.0 and -0.0 pass v >= 0 and become
    // 0x8000000000000000.
    bits = v >= 0 ? bits | (quint64(1) << 63) : ~bits;
    qToBigEndian(bits, data);
}

} // namespace

IsamParadoxTarget::IsamParadoxTarget(const QString &folder, Level level)
    : IsamFileTarget(Place::Folder, folder, { QStringLiteral(".db") })
    , m_level(level)
    , m_io(std::make_unique<Io>())
    , m_codePage(level == Level::Paradox3 ? "IBM437" : "windows-1252")
{
}

IsamParadoxTarget::~IsamParadoxTarget()
{
    // Releases the document, pages, handle and writer of an export that never reached finish().
    discard();
}

int IsamParadoxTarget::maxBlockKb(Level level)
{
    // Block size in kilobytes: 16 at level 5, 4 below it.
    return level == Level::Paradox5 ? 16 : 4;
}

IsamParadoxTarget::Level IsamParadoxTarget::levelFor(const QString &versionName)
{
    // "3." is tested first, so a name holding both picks level 3; a name holding neither gets
    // level 5.
    if (versionName.contains(QLatin1String("3.")))
        return Level::Paradox3;
    if (versionName.contains(QLatin1String("4.")))
        return Level::Paradox4;
    return Level::Paradox5;
}

void IsamParadoxTarget::discard()
{
    // The library may write its header as it goes: the file it writes through stays till then.
    if (m_doc) {
        PX_delete(m_doc);
        m_doc = nullptr;
    }
    // Dropped before the stdio handle closes, since the pages use its descriptor; changed pages
    // still held are not written.
    m_io->file.reset();
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_writer.reset();
    // None of the rows count as kept once the export is dropped.
    setRowsKept(0);
}

IsamParadoxTarget::Field IsamParadoxTarget::fieldFor(const IsamType &t) const
{
    using Kind = IsamType::Kind;
    const bool five = m_level == Level::Paradox5;
    switch (t.kind) {
    case Kind::Short:
        return { pxfShort, 2, 0, false, false, false };
    case Kind::Long:
        // Below level 5 there is no long field, so a long integer goes into an 8-byte number
        // field.
        return five ? Field { pxfLong, 4, 0, false, false, false } : Field { pxfNumber, 8, 0, false, false, false };
    case Kind::Single:
    case Kind::Double:
    case Kind::Decimal: {
        // A number field is a double: a column of more digits is its values'
        // text, as the grid shows them, so that no integer past 2^53 is
        // rounded. The column's type decides, not each value, so that one
        // column keeps one kind of field.
        if (t.keptInDouble())
            return { pxfNumber, 8, 0, false, false, false };
        // A Decimal of precision 18 gets a 20-byte text field; a Double column with precision 15
        // gets max(17, 22) = 22.
        const int digits = t.precision >= 1 ? t.precision : IsamType::MaxPrecision;
        // Room for the sign and the point, and in a column of doubles for
        // the grid's text of any double ("-1.23456789012346E-308").
        return { pxfAlpha, t.kind == Kind::Decimal ? digits + 2 : qMax(digits + 2, 22), 0, false, true, false };
    }
    case Kind::Currency:
        return { pxfCurrency, 8, 2, false, false, false };
    case Kind::Text:
        // Text wider than MaxAlpha is capped here; a value too long for the field is refused per
        // row in putField().
        return { pxfAlpha, qMin(MaxAlpha, t.size), 0, false, false, false };
    case Kind::LongText:
        return { pxfAlpha, MaxAlpha, 0, false, false, false };
    case Kind::Binary:
        // Two hex characters for each byte, so a 10-byte column takes a 20-byte field.
        return { pxfAlpha, qMin(MaxAlpha, 2 * t.size), 0, true, false, false };
    case Kind::LongBinary:
        return { pxfAlpha, MaxAlpha, 0, true, false, false };
    case Kind::DateTime:
        if (t.dateOnly)
            return { pxfDate, 4, 0, false, false, false };
        // Level 5 has a time field: the milliseconds since midnight.
        if (t.timeOnly && five)
            return { pxfTime, 4, 0, false, false, false };
        // Below level 5 a date and time is a 23-character text field, marked as text so an
        // overlong value is reported by its shown form.
        return five ? Field { pxfTimestamp, 8, 0, false, false, false } : Field { pxfAlpha, 23, 0, false, true, false };
    case Kind::Bit:
        // Below level 5 a bit is a short holding 0 or 1, as putField() reads bitAsShort.
        return five ? Field { pxfLogical, 1, 0, false, false, false } : Field { pxfShort, 2, 0, false, false, true };
    case Kind::Invalid:
        break;
    }
    // An invalid column becomes a one-byte text field.
    return { pxfAlpha, 1, 0, false, false, false };
}

bool IsamParadoxTarget::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    if (!prepareTable(name, cols))
        return false;
    if (cols.size() > MaxFields)
        return fail(QStringLiteral("A Paradox table has at most %1 fields.").arg(MaxFields));
    QList<QByteArray> names;
    for (const IsamColumn &c : cols) {
        if (c.name.size() > MaxNameLength)
            return fail(QStringLiteral("The column name %1 is longer than the %2 characters of a Paradox field name.")
                            .arg(c.name)
                            .arg(MaxNameLength));
        QByteArray encoded;
        QString missing;
        // A name is refused when it starts with a space, has a character the code page lacks or
        // encodes to a NUL byte.
        if (c.name.startsWith(u' ') || !m_codePage.encode(c.name, encoded, &missing) || encoded.contains('\0'))
            return fail(QStringLiteral("The column name %1 cannot be a Paradox field name.").arg(c.name));
        names << encoded;
    }
    m_fields.clear();
    m_offsets.clear();
    m_recordSize = 0;
    // Fields lie end to end: a short, a number and a 10-byte text get offsets 0, 2 and 10 and a
    // record of 20 bytes.
    for (int i = 0; i < cols.size(); ++i) {
        m_fields << fieldFor(types()[i]);
        m_offsets << m_recordSize;
        m_recordSize += m_fields.back().size;
    }
    m_record = QByteArray(m_recordSize, '\0');
    const int largestBlock = maxBlockKb(m_level) * 1024 - BlockHead;
    if (m_recordSize > largestBlock)
        return fail(QStringLiteral("A row of this table takes %1 bytes, more than the %2 that a block of a Paradox %3 "
                                   "table holds.")
                        .arg(m_recordSize)
                        .arg(largestBlock)
                        .arg(m_level == Level::Paradox3      ? QStringLiteral("3.x")
                                : m_level == Level::Paradox4 ? QStringLiteral("4.x")
                                                             : QStringLiteral("5.x")));

    static std::once_flag booted;
    // pxlib is booted once per process, however many tables are written.
    std::call_once(booted, [] { PX_boot(); });
    m_writer = std::make_unique<SafeFileWriter>(filePath());
    const QString temporary = m_writer->temporaryPath();
    // The reason is read before discard() drops the writer that holds it.
    if (temporary.isEmpty()) {
        const QString why = m_writer->errorString();
        discard();
        return fail(why);
    }
    m_temporary = QFile::encodeName(temporary);
    // Opened for reading too: pxlib reads back what it has written.
    m_file = std::fopen(m_temporary.constData(), "w+b");
    if (!m_file)
        return writeFailed(systemText(errno));
    m_io->error.clear();
    m_doc = PX_new3(libraryError, nullptr, nullptr, nullptr, m_io.get());
    if (!m_doc)
        return writeFailed(QStringLiteral("the Paradox library cannot start"));
    // The library takes the field list and frees it with its own allocator.
    auto *fields = static_cast<pxfield_t *>(
        m_doc->malloc(m_doc, sizeof(pxfield_t) * std::size_t(cols.size()), "IsamParadoxTarget fields"));
    for (int i = 0; i < cols.size(); ++i) {
        fields[i].px_fname = PX_strdup(m_doc, names[i].constData());
        fields[i].px_ftype = m_fields[i].type;
        fields[i].px_flen = m_fields[i].size;
        fields[i].px_fdc = m_fields[i].decimals;
    }
    if (PX_create_fp(m_doc, fields, int(cols.size()), m_file, pxfFileTypNonIndexDB) < 0)
        return writeFailed(m_io->error.isEmpty() ? QStringLiteral("the table cannot be made") : m_io->error);
    // pxlib takes 16 KB blocks for records of 140 bytes or more; the block size
    // may change until the first record is written.
    m_doc->px_head->px_maxtablesize = qMin(m_doc->px_head->px_maxtablesize, maxBlockKb(m_level));
    // From here on the library writes through pages (IsamPagedFile), not
    // through the stdio handle, which it would seek and read at every byte.
    errno = 0;
    // Everything pxlib wrote through stdio must reach the descriptor before the paged file reads
    // it with pread; fstat then gives the size it starts from.
    if (std::fflush(m_file) != 0 || std::ferror(m_file))
        return writeFailed(systemText(errno));
    struct stat made
    {
    };
    if (::fstat(fileno(m_file), &made) != 0)
        return writeFailed(systemText(errno));
    m_io->file = std::make_unique<IsamPagedFile>(fileno(m_file), qint64(made.st_size));
    // Both the document's and the stream's callbacks are set, so every path in pxlib goes through
    // the pages.
    m_doc->read = m_doc->px_stream->read = ioRead;
    m_doc->seek = m_doc->px_stream->seek = ioSeek;
    m_doc->tell = m_doc->px_stream->tell = ioTell;
    m_doc->write = m_doc->px_stream->write = ioWrite;
    QByteArray tableName;
    QString missing;
    m_codePage.encode(QFileInfo(filePath()).completeBaseName(), tableName, &missing);
    PX_set_tablename(m_doc, tableName.constData());
    // pxlib writes the level 5 header for any version below its own 7.
    m_doc->px_head->px_fileversion = 50;
    // The header's code page matches the one the text is encoded in.
    m_doc->px_head->px_doscodepage = m_level == Level::Paradox3 ? 437 : 1252;
    // Setting the name may already write through the pages, so their error is checked before the
    // table counts as made.
    if (m_io->file->error())
        return writeFailed(systemText(m_io->file->error()));
    return true;
}

bool IsamParadoxTarget::keepsNonFinite(int column, double) const
{
    // Only a text field can keep NaN or an infinity, as the grid's text for it.
    return column >= 0 && column < m_fields.size() && m_fields[column].type == pxfAlpha;
}

bool IsamParadoxTarget::putField(int index, const QVariant &v, const QString &shown, char *data, QString *why)
{
    const Field &f = m_fields[index];
    switch (f.type) {
    case pxfShort: {
        // With bitAsShort, true is 1 and false 0; any other value goes in as its integer.
        const qlonglong n = f.bitAsShort ? (v.toBool() ? 1 : 0) : v.toLongLong();
        // -32768 is the empty field's pattern.
        if (n < -32767 || n > 32767) {
            *why = QStringLiteral("%1 is outside the Paradox short number's -32767 to 32767").arg(n);
            return false;
        }
        putShort(data, qint16(n));
        return true;
    }
    case pxfLong: {
        const qlonglong n = v.toLongLong();
        // -2147483648 is left out: its pattern is the all-zero empty field, as with the short.
        if (n < -2147483647LL || n > 2147483647LL) {
            *why = QStringLiteral("%1 is outside the Paradox long integer's range").arg(n);
            return false;
        }
        putLong(data, qint32(n));
        return true;
    }
    case pxfNumber:
    case pxfCurrency: {
        // A number field is a double: a whole number it would round is refused, never written as another.
        if ((v.typeId() == QMetaType::LongLong && !IsamValue::exactInDouble(v.toLongLong()))
            || (v.typeId() == QMetaType::QString && !IsamValue::fitsDouble(v.toString()))) {
            *why = QStringLiteral("%1 has more digits than a Paradox number field keeps").arg(shown);
            return false;
        }
        bool ok = true;
        const double d = v.typeId() == QMetaType::QString ? v.toString().toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            *why = QStringLiteral("%1 is not a number a Paradox field keeps").arg(shown);
            return false;
        }
        putNumber(data, d);
        return true;
    }
    case pxfLogical:
        // Logical values keep the flipped sign bit too: true is 0x81, false 0x80, and all zeros
        // stays empty.
        data[0] = char(v.toBool() ? 0x81 : 0x80);
        return true;
    case pxfDate: {
        QDate d;
        if (v.typeId() == QMetaType::QDate)
            d = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime && v.toDateTime().time() == QTime(0, 0))
            d = v.toDateTime().date();
        if (!d.isValid() || d.year() < 1) {
            *why = QStringLiteral("%1 is not a date alone, which is all a Paradox date field keeps").arg(shown);
            return false;
        }
        // 1 January 1 has Julian day 1721426, so it is stored as 1.
        putLong(data, qint32(d.toJulianDay() - JulianDayOfDayZero));
        return true;
    }
    case pxfTimestamp: {
        // A timestamp field counts milliseconds from its day zero, with no
        // zone: a moment the local clock skips is one like any other, and
        // 24:00:00 is the next day's first.
        QDate day;
        qint64 msOfDay = 0;
        if (v.typeId() == QMetaType::QDate) {
            day = v.toDate();
        } else if (v.typeId() == QMetaType::QDateTime) {
            day = v.toDateTime().date();
            msOfDay = v.toDateTime().time().msecsSinceStartOfDay();
        } else if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
            const auto *t = static_cast<const AdoTimestamp *>(v.constData());
            day = t->date;
            // Picoseconds down to milliseconds, truncating: 1,500,000,000 picoseconds give 1
            // millisecond.
            msOfDay = qint64(t->picosecondsOfDay() / 1000000000ull);
        }
        if (!day.isValid() || day.year() < 1) {
            *why = QStringLiteral("%1 has no date, which a Paradox timestamp field needs").arg(shown);
            return false;
        }
        // 2 January 1 at 00:00:01 is day 2, stored as 2 × 86400000 + 1000 = 172801000.
        const double ms = double(day.toJulianDay() - JulianDayOfDayZero) * 86400000.0 + double(msOfDay);
        putNumber(data, ms);
        return true;
    }
    case pxfTime: {
        QTime t;
        if (v.typeId() == QMetaType::QTime)
            t = v.toTime();
        else if (v.typeId() == QMetaType::QDateTime && v.toDateTime().date() == QDate(1899, 12, 30))
            t = v.toDateTime().time();
        // t is never set from an AdoTimestamp, so one is always refused: the end of the day by
        // this message, any other by the check below.
        if (v.metaType() == QMetaType::fromType<AdoTimestamp>()
            && static_cast<const AdoTimestamp *>(v.constData())->hour == 24) {
            *why = QStringLiteral("%1 is the end of the day, which a Paradox time field (a time of day, 00:00:00 to "
                                  "23:59:59.999) does not hold")
                       .arg(shown);
            return false;
        }
        if (!t.isValid()) {
            *why = QStringLiteral("%1 is not a time of day alone, which is all a Paradox time field keeps").arg(shown);
            return false;
        }
        putLong(data, qint32(t.msecsSinceStartOfDay()));
        return true;
    }
    default: {
        QString text;
        // Binary values go in as hex text, two characters per byte.
        if (f.hex)
            text = omb::binaryHex(v.toByteArray());
        else
            text = v.typeId() == QMetaType::QString ? v.toString() : IsamValue::text(v);
        QByteArray bytes;
        QString missing;
        if (!m_codePage.encode(text, bytes, &missing)) {
            *why = QStringLiteral("the character %1 of %2 cannot be written in this Paradox table, which holds %3 text")
                       .arg(missing, IsamValue::quoted(text),
                           m_level == Level::Paradox3 ? QStringLiteral("code page 437")
                                                      : QStringLiteral("Windows-1252"));
            return false;
        }
        if (bytes.contains('\0')) {
            *why = QStringLiteral("the text holds a NUL character, which Paradox cannot keep");
            return false;
        }
        // Fields marked text hold a number's or a moment's text, so the refusal names the value as
        // shown.
        if (bytes.size() > f.size && f.text) {
            // A number's or a moment's text: the grid's own names it.
            *why = QStringLiteral("%1 takes %2 characters, more than the %3 of the Paradox field")
                       .arg(shown)
                       .arg(bytes.size())
                       .arg(f.size);
            return false;
        }
        if (bytes.size() > f.size) {
            *why = QStringLiteral("the text takes %1 bytes, more than the %2 of the Paradox field")
                       .arg(bytes.size())
                       .arg(f.size);
            return false;
        }
        // A shorter text leaves the rest of the field as the zeros appendRow() filled it with.
        std::memcpy(data, bytes.constData(), std::size_t(bytes.size()));
        return true;
    }
    }
}

bool IsamParadoxTarget::appendRow(const QList<QVariant> &values)
{
    if (!m_doc)
        return refuseRow(QStringLiteral("The table has not been made."));
    if (!coerceRow(values, m_row))
        return false;
    // All zeros is every field empty; null values are skipped and stay so.
    m_record.fill('\0');
    char *data = m_record.data();
    for (int i = 0; i < m_row.size(); ++i) {
        if (omb::isDbNull(m_row[i]))
            continue;
        QString why;
        // The refusal names the value as it was given, not its coerced form.
        if (!putField(i, m_row[i], IsamValue::shown(values[i]), data + m_offsets[i], &why)) {
            // An empty field is its zero bytes.
            if (!valueNotHeld(i, why))
                return false;
            std::memset(data + m_offsets[i], 0, std::size_t(m_fields[i].size));
        }
    }
    // A failed write ends the whole export through writeFailed(); the paged file's error is
    // preferred over pxlib's message.
    if (PX_put_record(m_doc, data) < 0 || m_io->file->error()) {
        writeFailed(m_io->file->error() ? systemText(m_io->file->error())
                : m_io->error.isEmpty() ? QStringLiteral("the row cannot be put in the table")
                                        : m_io->error);
        return true;
    }
    noteRowAppended();
    return true;
}

bool IsamParadoxTarget::rewriteHeader(QString *why)
{
    // The level 5 header stays as pxlib wrote it.
    if (m_level == Level::Paradox5)
        return true;
    IsamPagedFile &file = *m_io->file;
    QByteArray start(4, '\0');
    // The header's size is a little-endian 16-bit value at offset 2, read before the whole header.
    if (file.seek(0, SEEK_SET) != 0 || file.read(start.data(), 4) != 4) {
        *why = systemText(file.error());
        return false;
    }
    const int headerSize = qFromLittleEndian<quint16>(start.constData() + HeaderSizeAt);
    QByteArray header(headerSize, '\0');
    if (file.seek(0, SEEK_SET) != 0 || file.read(header.data(), std::size_t(headerSize)) != std::size_t(headerSize)) {
        *why = systemText(file.error());
        return false;
    }
    // Level 4 keeps the header's layout and changes only its version bytes.
    if (m_level == Level::Paradox4) {
        header[VersionAt] = Version4;
        header[Version2At] = Version4;
        header[Version2At + 2] = Version4;
    } else {
        header[VersionAt] = Version3;
        // Level 3 lacks the 32 bytes at 0x58: they are cut and zeros appended, so the field
        // descriptions move up and the header keeps its size.
        header.remove(Level4PartAt, Level4PartSize);
        header.append(QByteArray(Level4PartSize, '\0'));
    }
    // Goes into the pages, written to the descriptor by the flush in finish().
    if (file.seek(0, SEEK_SET) != 0
        || file.write(header.constData(), std::size_t(headerSize)) != std::size_t(headerSize)) {
        *why = systemText(file.error());
        return false;
    }
    return true;
}

bool IsamParadoxTarget::writeFailed(const QString &why)
{
    // Taken before discard(), which drops the state the count is kept in.
    const qint64 rows = rowsAppended();
    discard();
    setRowsKept(0);
    return fail(QStringLiteral("%1 cannot be written: %2. The export ends here, and the table is not made: "
                               "the folder keeps none of the %3 rows given to it.")
                    .arg(QDir::toNativeSeparators(filePath()), why)
                    .arg(rows));
}

bool IsamParadoxTarget::finish()
{
    if (!m_doc)
        return error().isEmpty() ? fail(QStringLiteral("The table has not been made.")) : false;
    // Closing writes the final header through the paged file, so its error is checked only after
    // the document is gone.
    PX_close(m_doc);
    PX_delete(m_doc);
    m_doc = nullptr;
    if (m_io->file->error())
        return writeFailed(systemText(m_io->file->error()));
    QString why;
    if (!rewriteHeader(&why))
        return writeFailed(why);
    // The pages go to the descriptor before the stdio handle closes it.
    if (!m_io->file->flush())
        return writeFailed(systemText(m_io->file->error()));
    m_io->file.reset();
    // Nothing waits in the stdio handle: the pages went to its descriptor.
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (closed != 0)
        return writeFailed(systemText(errno));
    // When a file appeared at the target path meanwhile, madeMeanwhile() reports that; any other
    // failure goes through writeFailed().
    if (!m_writer->commitNew())
        return m_writer->targetExisted() ? madeMeanwhile(filePath()) : writeFailed(m_writer->reason());
    m_writer.reset();
    // Only a committed table counts its rows as kept.
    setRowsKept(rowsAppended());
    return true;
}
