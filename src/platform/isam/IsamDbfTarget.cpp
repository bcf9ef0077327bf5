#include "IsamDbfTarget.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>
#include <ombRuntime/ValueText.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// shapelib writes through these hooks: every handle it opens is the file the
// target writes (shapelib would otherwise derive its own name from the one it
// is given), and the first failed write, flush or close is kept with the
// system's reason, which shapelib's own functions do not report.
struct IsamDbfTarget::Files
{
    QByteArray path;
    std::vector<std::FILE *> open;
    int error = 0;

    void note(int e)
    {
        if (!error)
            error = e ? e : EIO;
    }
    ~Files()
    {
        for (std::FILE *f : open)
            if (f)
                std::fclose(f);
    }
};

namespace {

thread_local IsamDbfTarget::Files *t_files = nullptr;

// The files the shapelib calls of one target member write to.
class UsingFiles
{
public:
    explicit UsingFiles(IsamDbfTarget::Files *files)
        : m_previous(t_files)
    {
        t_files = files;
    }
    ~UsingFiles() { t_files = m_previous; }
    UsingFiles(const UsingFiles &) = delete;
    UsingFiles &operator=(const UsingFiles &) = delete;

private:
    IsamDbfTarget::Files *m_previous;
};

std::FILE *fileOf(SAFile f)
{
    return reinterpret_cast<std::FILE *>(f);
}

SAFile hookOpen(const char *, const char *access)
{
    if (!t_files)
        return nullptr;
    std::FILE *f = std::fopen(t_files->path.constData(), access);
    if (!f) {
        t_files->note(errno);
        return nullptr;
    }
    t_files->open.push_back(f);
    return reinterpret_cast<SAFile>(f);
}

SAOffset hookRead(void *p, SAOffset size, SAOffset count, SAFile f)
{
    return SAOffset(std::fread(p, size, count, fileOf(f)));
}

SAOffset hookWrite(void *p, SAOffset size, SAOffset count, SAFile f)
{
    errno = 0;
    const std::size_t n = std::fwrite(p, size, count, fileOf(f));
    if (n < count && t_files)
        t_files->note(errno);
    return SAOffset(n);
}

// A seek writes out what waits in the buffer first: on a full disk it is the
// seek that fails.
SAOffset hookSeek(SAFile f, SAOffset offset, int whence)
{
    const int rc = std::fseek(fileOf(f), long(offset), whence);
    if (rc != 0 && t_files)
        t_files->note(errno);
    return SAOffset(rc);
}

SAOffset hookTell(SAFile f)
{
    return SAOffset(std::ftell(fileOf(f)));
}

int hookFlush(SAFile f)
{
    const int rc = std::fflush(fileOf(f));
    if (rc != 0 && t_files)
        t_files->note(errno);
    return rc;
}

int hookClose(SAFile f)
{
    std::FILE *file = fileOf(f);
    const int rc = std::fclose(file);
    if (t_files) {
        if (rc != 0)
            t_files->note(errno);
        for (std::FILE *&o : t_files->open)
            if (o == file)
                o = nullptr;
    }
    return rc;
}

// shapelib removes a code page file beside the table: there is none of ours.
int hookRemove(const char *)
{
    return 0;
}

void hookError(const char *) { }

double hookAtof(const char *text)
{
    return std::atof(text);
}

SAHooks checkedHooks()
{
    SAHooks h {};
    SASetupDefaultHooks(&h);
    h.FOpen = hookOpen;
    h.FRead = hookRead;
    h.FWrite = hookWrite;
    h.FSeek = hookSeek;
    h.FTell = hookTell;
    h.FFlush = hookFlush;
    h.FClose = hookClose;
    h.Remove = hookRemove;
    h.Error = hookError;
    h.Atof = hookAtof;
    return h;
}

QString systemText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// Version byte of a dBASE III table with memo fields.
constexpr char DbaseWithMemo = char(0x83);

} // namespace

IsamDbfTarget::IsamDbfTarget(const QString &folder)
    : IsamFileTarget(Place::Folder, folder, { QStringLiteral(".dbf") })
    , m_codePage("windows-1252")
{
    // An N field has its decimals: a decimal is written with them, or refused.
    fixDecimalPlaces();
}

IsamDbfTarget::~IsamDbfTarget()
{
    discard();
}

void IsamDbfTarget::discard()
{
    if (m_dbf) {
        UsingFiles using_(m_files.get());
        DBFClose(m_dbf);
        m_dbf = nullptr;
    }
    if (m_memo) {
        std::fclose(m_memo);
        m_memo = nullptr;
    }
    // Uncommitted writers throw their files away.
    m_dbfWriter.reset();
    m_memoWriter.reset();
    m_files.reset();
    setRowsKept(0);
}

IsamDbfTarget::Field IsamDbfTarget::fieldFor(const IsamType &t)
{
    using Kind = IsamType::Kind;
    switch (t.kind) {
    case Kind::Short:
        return { 'N', 6, 0 };
    case Kind::Long:
        return { 'N', 11, 0 };
    case Kind::Single:
    case Kind::Double:
        return { 'N', 32, 10 };
    case Kind::Currency:
        return { 'N', 21, 4 };
    case Kind::Decimal:
        return { 'N', qMin(MaxWidth, t.precision + 1 + (t.scale > 0 ? 1 : 0)), t.scale };
    case Kind::Text:
        return t.size > MaxWidth ? Field { 'M', 10, 0 } : Field { 'C', t.size, 0 };
    case Kind::LongText:
    case Kind::LongBinary:
        return { 'M', 10, 0 };
    case Kind::Binary:
        return 2 * t.size > MaxWidth ? Field { 'M', 10, 0 } : Field { 'C', 2 * t.size, 0 };
    case Kind::DateTime:
        return t.dateOnly ? Field { 'D', 8, 0 } : Field { 'C', 23, 0 };
    case Kind::Bit:
        return { 'L', 1, 0 };
    case Kind::Invalid:
        break;
    }
    return { 'C', 1, 0 };
}

bool IsamDbfTarget::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    if (!prepareTable(name, cols))
        return false;
    static const QRegularExpression dbaseName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QSet<QString> kept;
    for (const IsamColumn &c : cols) {
        if (!dbaseName.match(c.name).hasMatch())
            return fail(QStringLiteral("The column name %1 cannot be used in dBASE, which takes only letters, digits "
                                       "and underscores.")
                            .arg(c.name));
        const QString stored = c.name.left(MaxNameLength).toUpper();
        if (kept.contains(stored))
            return fail(QStringLiteral("The column %1 is not told apart from another column by its first %2 "
                                       "characters, which is all dBASE keeps of a name.")
                            .arg(c.name)
                            .arg(MaxNameLength));
        kept.insert(stored);
    }
    m_fields.clear();
    m_hasMemo = false;
    for (int i = 0; i < cols.size(); ++i) {
        m_fields << fieldFor(types()[i]);
        m_hasMemo = m_hasMemo || m_fields.back().type == 'M';
    }
    if (QFileInfo::exists(memoPath()))
        return fail(QStringLiteral("The memo file %1 exists already.").arg(QDir::toNativeSeparators(memoPath())));

    m_files = std::make_unique<Files>();
    m_dbfWriter = std::make_unique<SafeFileWriter>(filePath());
    const QString temporary = m_dbfWriter->temporaryPath();
    if (temporary.isEmpty()) {
        const QString why = m_dbfWriter->errorString();
        discard();
        return fail(why);
    }
    m_files->path = QFile::encodeName(temporary);
    if (m_hasMemo) {
        m_memoWriter = std::make_unique<SafeFileWriter>(memoPath());
        const QString memoTemporary = m_memoWriter->temporaryPath();
        m_memo = memoTemporary.isEmpty() ? nullptr : std::fopen(QFile::encodeName(memoTemporary).constData(), "wb");
        if (!m_memo) {
            const QString why = memoTemporary.isEmpty()
                ? m_memoWriter->errorString()
                : QStringLiteral("%1 cannot be made: %2").arg(memoPath(), systemText(errno));
            discard();
            return fail(why);
        }
        // The first block is the memo file's header: the next free block
        // (written again by finish()) and the dBASE III version.
        QByteArray header(MemoBlock, '\0');
        header[16] = 0x03;
        if (std::fwrite(header.constData(), 1, std::size_t(header.size()), m_memo) != std::size_t(header.size()))
            return writeFailed(systemText(errno));
        m_nextMemoBlock = 1;
    }

    SAHooks hooks = checkedHooks();
    UsingFiles using_(m_files.get());
    // Language driver 87: Windows ANSI, the code page dBASE readers take the text in.
    m_dbf = DBFCreateLL(m_files->path.constData(), "LDID/87", &hooks);
    if (!m_dbf) {
        const int e = m_files->error;
        discard();
        return fail(QStringLiteral("The file %1 cannot be made%2")
                        .arg(filePath(), e ? QStringLiteral(": ") + systemText(e) : QStringLiteral(".")));
    }
    for (int i = 0; i < cols.size(); ++i) {
        const Field &f = m_fields[i];
        const QByteArray fieldName = cols[i].name.left(MaxNameLength).toUpper().toLatin1();
        if (DBFAddNativeFieldType(m_dbf, fieldName.constData(), f.type, f.width, f.decimals) < 0) {
            discard();
            return fail(QStringLiteral("The column %1 cannot be added to %2.").arg(cols[i].name, filePath()));
        }
    }
    // The header goes to disk now, so that a table without rows is a file too.
    DBFUpdateHeader(m_dbf);
    if (m_files->error)
        return writeFailed(systemText(m_files->error));
    return true;
}

QString IsamDbfTarget::memoPath() const
{
    QString path = filePath();
    const int dot = int(path.lastIndexOf(u'.'));
    return (dot > int(path.lastIndexOf(u'/')) ? path.left(dot) : path) + QStringLiteral(".dbt");
}

bool IsamDbfTarget::writeFailed(const QString &why)
{
    const qint64 rows = rowsAppended();
    discard();
    setRowsKept(0);
    return fail(QStringLiteral("%1 cannot be written: %2. The export ends here, and the table is not made: "
                               "the folder keeps none of the %3 rows given to it.")
                    .arg(QDir::toNativeSeparators(filePath()), why)
                    .arg(rows));
}

QByteArray IsamDbfTarget::fieldBytes(int index, const QVariant &v, QString *why, QByteArray *memo)
{
    const Field &f = m_fields[index];
    const IsamType &t = types()[index];
    QByteArray out;
    switch (f.type) {
    case 'L':
        out = v.toBool() ? "T" : "F";
        break;
    case 'D': {
        QDate d;
        if (v.typeId() == QMetaType::QDate) {
            d = v.toDate();
        } else if (v.typeId() == QMetaType::QDateTime && v.toDateTime().time() == QTime(0, 0)) {
            d = v.toDateTime().date();
        } else {
            *why = QStringLiteral("%1 is not a date alone, which is all a dBASE date field keeps")
                       .arg(IsamValue::shown(v));
            return {};
        }
        if (d.year() < 1 || d.year() > 9999) {
            *why = QStringLiteral("the year of %1 has no place in a dBASE date").arg(IsamValue::shown(v));
            return {};
        }
        out = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        break;
    }
    case 'N': {
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            if (std::abs(d) >= 1e20) {
                *why = QStringLiteral("%1 is too large for a dBASE number").arg(IsamValue::shown(v));
                return {};
            }
            // The digits the grid shows, rounded to the field's decimals.
            QString tooSmall;
            const std::optional<QByteArray> digits = IsamValue::fixedDigits(d, f.decimals, &tooSmall);
            if (!digits) {
                *why = QStringLiteral("%1 %2 of the dBASE field").arg(IsamValue::shown(v), tooSmall);
                return {};
            }
            out = *digits;
        } else {
            out = v.toString().toLatin1();
            // A whole number a double would round, with the decimals the
            // column's other numbers have.
            if (t.kind == IsamType::Kind::Double && f.decimals > 0)
                out += '.' + QByteArray(f.decimals, '0');
        }
        if (out.size() > f.width) {
            *why = QStringLiteral("%1 is wider than the %2 places of the dBASE field")
                       .arg(IsamValue::shown(v))
                       .arg(f.width);
            return {};
        }
        out = out.rightJustified(f.width, ' ');
        break;
    }
    default: {
        const QString text = v.typeId() == QMetaType::QString ? v.toString() : IsamValue::text(v);
        QString missing;
        if (!m_codePage.encode(text, out, &missing)) {
            *why = QStringLiteral("the character %1 of %2 cannot be written in a dBASE file, which holds "
                                  "Windows-1252 text")
                       .arg(missing, IsamValue::quoted(text));
            return {};
        }
        if (out.contains('\0')) {
            *why = QStringLiteral("the text holds a NUL character, which dBASE cannot keep");
            return {};
        }
        if (f.type == 'M') {
            // The end mark of a dBASE III memo cannot be part of its text.
            if (out.contains('\x1A')) {
                *why = QStringLiteral("the text holds the character 1A (hex), which ends a dBASE memo");
                return {};
            }
            *memo = out;
            return out.isEmpty() ? QByteArray() : QByteArray(1, 'M');
        }
        if (out.size() > f.width) {
            *why = t.kind == IsamType::Kind::Binary
                ? QStringLiteral("%1 bytes of binary data do not fit the %2 places of the dBASE field")
                      .arg(v.toByteArray().size())
                      .arg(f.width)
                : QStringLiteral("the text takes %1 bytes, more than the %2 of the dBASE field")
                      .arg(out.size())
                      .arg(f.width);
            return {};
        }
        break;
    }
    }
    return out;
}

bool IsamDbfTarget::appendRow(const QList<QVariant> &values)
{
    if (!m_dbf)
        return refuseRow(QStringLiteral("The table has not been made."));
    if (!coerceRow(values, m_row))
        return false;
    // Every field is made before any is written: a refused row writes nothing.
    m_bytes.resize(m_row.size());
    m_memos.resize(m_row.size());
    for (int i = 0; i < m_row.size(); ++i) {
        m_bytes[i].clear();
        m_memos[i].clear();
        if (omb::isDbNull(m_row[i]))
            continue;
        QString why;
        m_bytes[i] = fieldBytes(i, m_row[i], &why, &m_memos[i]);
        if (!why.isEmpty()) {
            // Left blank, as a NULL is.
            if (!valueNotHeld(i, why))
                return false;
            m_bytes[i].clear();
            m_memos[i].clear();
        }
    }
    for (int i = 0; i < m_row.size(); ++i) {
        if (m_fields[i].type != 'M' || m_memos[i].isEmpty())
            continue;
        // A memo: its text and two end marks, in whole blocks.
        QByteArray block = m_memos[i];
        block.append("\x1A\x1A");
        const qsizetype blocks = (block.size() + MemoBlock - 1) / MemoBlock;
        block.resize(blocks * MemoBlock, '\0');
        if (std::fwrite(block.constData(), 1, std::size_t(block.size()), m_memo) != std::size_t(block.size())) {
            writeFailed(systemText(errno));
            return true;
        }
        m_bytes[i] = QByteArray::number(m_nextMemoBlock).rightJustified(10, ' ');
        m_nextMemoBlock += quint32(blocks);
    }
    UsingFiles using_(m_files.get());
    const int record = DBFGetRecordCount(m_dbf);
    for (int i = 0; i < m_row.size(); ++i) {
        // A NULL is a blank field, as dBASE leaves a field nobody filled.
        if (!DBFWriteAttributeDirectly(m_dbf, record, i, m_bytes[i].data())) {
            // Beginning a record writes the one before: a failure there is the file's.
            if (m_files->error) {
                writeFailed(systemText(m_files->error));
                return true;
            }
            return refuseRow(QStringLiteral("%1: the value cannot be written").arg(columns()[i].name));
        }
    }
    noteRowAppended();
    // shapelib writes a record when the next one begins: a failed write shows
    // one row late, and ends the export.
    if (m_files->error)
        writeFailed(systemText(m_files->error));
    return true;
}

bool IsamDbfTarget::finish()
{
    if (!m_dbf)
        return error().isEmpty() ? fail(QStringLiteral("The table has not been made.")) : false;
    {
        UsingFiles using_(m_files.get());
        DBFClose(m_dbf);
        m_dbf = nullptr;
    }
    if (m_files->error)
        return writeFailed(systemText(m_files->error));
    if (m_hasMemo) {
        // The table names its memo file by its version byte; the memo file's
        // header gives its next free block.
        std::FILE *table = std::fopen(m_files->path.constData(), "r+b");
        const bool tableOk = table && std::fwrite(&DbaseWithMemo, 1, 1, table) == 1;
        const int tableErrno = errno;
        if (!table || std::fclose(table) != 0 || !tableOk)
            return writeFailed(systemText(table ? errno : tableErrno));
        char next[4];
        qToLittleEndian(m_nextMemoBlock, next);
        const bool memoOk
            = std::fseek(m_memo, 0, SEEK_SET) == 0 && std::fwrite(next, 1, 4, m_memo) == 4 && std::fflush(m_memo) == 0;
        const int memoErrno = errno;
        const int closed = std::fclose(m_memo);
        m_memo = nullptr;
        if (!memoOk || closed != 0)
            return writeFailed(systemText(memoOk ? errno : memoErrno));
        // The memo file first: a table appears only with its memos beside
        // it. Neither replaces a file made under its name meanwhile.
        if (!m_memoWriter->commitNew()) {
            const bool taken = m_memoWriter->targetExisted();
            const QString why = m_memoWriter->reason();
            discard();
            return taken ? madeMeanwhile(memoPath()) : writeFailed(why);
        }
    }
    if (!m_dbfWriter->commitNew()) {
        const bool taken = m_dbfWriter->targetExisted();
        const QString why = m_dbfWriter->reason();
        // Both files or neither: the memo file just put in place is this
        // export's own (a second one would not have replaced it).
        if (m_hasMemo)
            m_memoWriter->withdraw();
        discard();
        return taken ? madeMeanwhile(filePath()) : writeFailed(why);
    }
    m_dbfWriter.reset();
    m_memoWriter.reset();
    m_files.reset();
    setRowsKept(rowsAppended());
    return true;
}
