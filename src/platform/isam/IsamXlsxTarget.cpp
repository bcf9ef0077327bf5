#include "IsamXlsxTarget.h"

#include "IsamValue.h"
#include <ombRuntime/AdoTimestamp.h>
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QDir>
#include <QFileInfo>

#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

#include <cstdio>

#include <cmath>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// Whether the sheet's number cell keeps d: libxlsxwriter writes sixteen
// significant digits ("%.16G", and no way to ask for more), which read back as
// d exactly when its shortest exact text has no more than that. The largest
// double needs seventeen: its sixteen digits read back as infinity.
bool numberCellKeeps(double d)
{
    // A cell's number is finite: NaN and the infinities are texts.
    if (!std::isfinite(d))
        return false;
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, d, std::chars_format::scientific);
    int digits = 0;
    for (const char *p = b; p < r.ptr && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9';
    return digits <= 16;
}

lxw_datetime toLxw(const QVariant &v)
{
    lxw_datetime d {};
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        // A moment the local clock skips: the sheet's dates have no zone.
        const auto *t = static_cast<const AdoTimestamp *>(v.constData());
        d.year = t->date.year();
        d.month = t->date.month();
        d.day = t->date.day();
        d.hour = t->hour;
        d.min = t->minute;
        d.sec = t->second + double(t->nanoseconds / 1000000) / 1000.0;
        return d;
    }
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
        const QDate date = v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
        d.year = date.year();
        d.month = date.month();
        d.day = date.day();
    }
    if (v.typeId() == QMetaType::QTime || v.typeId() == QMetaType::QDateTime) {
        const QTime t = v.typeId() == QMetaType::QTime ? v.toTime() : v.toDateTime().time();
        d.hour = t.hour();
        d.min = t.minute();
        d.sec = t.second() + t.msec() / 1000.0;
    }
    return d;
}

bool hasMilliseconds(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>())
        return static_cast<const AdoTimestamp *>(v.constData())->nanoseconds != 0;
    return (v.typeId() == QMetaType::QTime ? v.toTime() : v.toDateTime().time()).msec() != 0;
}

// The first day a worksheet's date holds (its serial number 1).
const QDate firstSheetDay(1900, 1, 1);

} // namespace

IsamXlsxTarget::IsamXlsxTarget(const QString &file)
    : IsamFileTarget(Place::Workbook, file, {})
{
    // A time's fraction tells by its type's digits whether its column shows milliseconds.
    keepTimestampFractions();
}

// An unfinished workbook is thrown away with its writer.
IsamXlsxTarget::~IsamXlsxTarget()
{
    discard();
}

bool IsamXlsxTarget::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    if (!prepareTable(name, cols))
        return false;
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.size() > MaxSheetName)
        return fail(QStringLiteral("A worksheet name has at most %1 characters; %2 has %3.")
                        .arg(MaxSheetName)
                        .arg(name)
                        .arg(name.size()));
    for (const QChar c : name)
        if (forbidden.contains(c))
            return fail(QStringLiteral("A worksheet name cannot hold any of %1.").arg(forbidden));
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return fail(QStringLiteral("A worksheet name cannot begin or end with an apostrophe."));
    if (cols.size() > LXW_COL_MAX)
        return fail(QStringLiteral("A worksheet has at most %1 columns.").arg(LXW_COL_MAX));
    // The temporary file is made now so that a folder it cannot be written to
    // shows at once, not after the last row.
    m_writer = std::make_unique<SafeFileWriter>(filePath());
    const QString temporary = m_writer->temporaryPath();
    if (temporary.isEmpty()) {
        const QString why = m_writer->errorString();
        m_writer.reset();
        return fail(why);
    }
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    // The rows wait in scratch files on the disk the workbook goes to, so that
    // a full disk is the one the user chose, not the system's temporary folder.
    m_scratchFolder = QFile::encodeName(QFileInfo(temporary).absolutePath());
    options.tmpdir = m_scratchFolder.data();
    const QByteArray path = QFile::encodeName(temporary);
    m_book = workbook_new_opt(path.constData(), &options);
    if (!m_book) {
        m_writer.reset();
        return fail(QStringLiteral("The workbook %1 cannot be made.").arg(filePath()));
    }
    m_sheet = workbook_add_worksheet(m_book, name.toUtf8().constData());
    if (!m_sheet) {
        workbook_close(m_book);
        m_book = nullptr;
        m_writer.reset();
        return fail(QStringLiteral("%1 cannot be a worksheet name.").arg(name));
    }
    m_dateFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateFormat, "yyyy-mm-dd");
    m_dateTimeFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    // Hours past the day's own: the host's 24:00:00 shows as such, any other
    // time of day as with "hh".
    m_timeFormat = workbook_add_format(m_book);
    format_set_num_format(m_timeFormat, "[hh]:mm:ss");
    // A cell holds milliseconds where its value has them, and shows them.
    m_dateTimeMsFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateTimeMsFormat, "yyyy-mm-dd hh:mm:ss.000");
    m_timeMsFormat = workbook_add_format(m_book);
    format_set_num_format(m_timeMsFormat, "[hh]:mm:ss.000");
    for (int c = 0; c < cols.size(); ++c)
        worksheet_write_string(m_sheet, 0, lxw_col_t(c), cols[c].name.toUtf8().constData(), nullptr);
    m_millisecondColumn = QList<bool>(cols.size(), false);
    m_nextRow = 1;
    return true;
}

bool IsamXlsxTarget::appendRow(const QList<QVariant> &values)
{
    if (!m_sheet)
        return refuseRow(QStringLiteral("The table has not been made."));
    if (m_nextRow >= MaxRows)
        return refuseRow(QStringLiteral("A worksheet holds %1 rows below its column names.").arg(MaxRows - 1));
    if (!coerceRow(values, m_row))
        return false;
    // Every cell is made before any is written: a refused row writes nothing.
    m_cells.resize(m_row.size());
    for (int c = 0; c < m_row.size(); ++c) {
        QString why;
        if (!makeCell(c, m_row[c], m_cells[c], &why)) {
            if (!valueNotHeld(c, why))
                return false;
            m_cells[c].kind = Cell::Kind::None;
        }
    }
    const lxw_row_t r = lxw_row_t(m_nextRow);
    for (int c = 0; c < m_cells.size(); ++c) {
        const Cell &cell = m_cells[c];
        const lxw_col_t col = lxw_col_t(c);
        lxw_error e = LXW_NO_ERROR;
        switch (cell.kind) {
        case Cell::Kind::None:
            continue;
        case Cell::Kind::Number:
            e = worksheet_write_number(m_sheet, r, col, cell.number, nullptr);
            break;
        case Cell::Kind::Serial:
            e = worksheet_write_number(m_sheet, r, col, cell.number, cell.format);
            break;
        case Cell::Kind::Boolean:
            e = worksheet_write_boolean(m_sheet, r, col, cell.number != 0, nullptr);
            break;
        case Cell::Kind::DateTime: {
            lxw_datetime d = toLxw(cell.moment);
            e = worksheet_write_datetime(m_sheet, r, col, &d, cell.format);
            break;
        }
        case Cell::Kind::Text:
            e = worksheet_write_string(m_sheet, r, col, cell.text.constData(), nullptr);
            break;
        }
        if (e != LXW_NO_ERROR) {
            // The cells before it are in the sheet and cannot be taken out:
            // the next row goes below them, not over them.
            if (c > 0)
                ++m_nextRow;
            return refuseRow(QStringLiteral("%1: %2").arg(columns()[c].name, QString::fromUtf8(lxw_strerror(e))));
        }
    }
    ++m_nextRow;
    noteRowAppended();
    return true;
}

void IsamXlsxTarget::noteText(int c, const QVariant &value, const QString &written)
{
    // Named as the grid shows it, whatever digits the cell's text has.
    const QString text = IsamValue::shown(value);
    const IsamType &t = types()[c];
    QString why;
    if (t.kind == IsamType::Kind::DateTime) {
        if (value.metaType() == QMetaType::fromType<AdoTimestamp>()
            && static_cast<const AdoTimestamp *>(value.constData())->hour == 24)
            why = QStringLiteral("%1 is the end of its day, which a worksheet's date and time shows as the next "
                                 "day's 00:00:00")
                      .arg(text);
        else
            why = QStringLiteral("%1 is before %2, the first day a worksheet's date holds")
                      .arg(text, firstSheetDay.toString(Qt::ISODate));
    } else if (IsamValue::nonFinite(value)) {
        why = QStringLiteral("%1 is not a finite number, which is all a worksheet's number cell holds").arg(text);
    } else {
        why = QStringLiteral("%1 has more digits than a worksheet's number cell (a double) keeps").arg(text);
        if (written != text)
            why += QStringLiteral(" (its text: %1)").arg(written);
    }
    valueNotHeld(c, why, true);
}

bool IsamXlsxTarget::makeCell(int c, const QVariant &given, Cell &cell, QString *why)
{
    cell.kind = Cell::Kind::None;
    if (omb::isDbNull(given))
        return true;
    const IsamType::Kind kind = types()[c].kind;
    const bool numberColumn = types()[c].isNumber();
    QVariant v = given;
    // A text cell of the value as the grid shows it, where no typed cell holds it: said so.
    const auto asText = [&](const QString &text) {
        if (numberColumn || kind == IsamType::Kind::DateTime)
            noteText(c, given, text);
        cell.kind = Cell::Kind::Text;
        cell.text = text.toUtf8();
        return true;
    };
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        // A cell holds milliseconds: the value as its date type keeps it.
        const auto *t = static_cast<const AdoTimestamp *>(v.constData());
        if (t->digits > 0)
            m_millisecondColumn[c] = true;
        v = IsamValue::millisecondValue(*t);
        if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
            const auto *cut = static_cast<const AdoTimestamp *>(v.constData());
            if (cut->isTimeOfDay()) {
                // 24:00:00, the end of the day: one whole day.
                cell.kind = Cell::Kind::Serial;
                cell.number = 1.0;
                cell.format = m_millisecondColumn[c] ? m_timeMsFormat : m_timeFormat;
                return true;
            }
            // A day's 24:00:00 would show as the next day's 00:00:00.
            if (cut->hour == 24 || cut->date < firstSheetDay)
                return asText(IsamValue::shown(given));
            // A moment the local clock skips: the sheet's dates have no zone.
            cell.kind = Cell::Kind::DateTime;
            cell.moment = v;
            cell.format = m_millisecondColumn[c] ? m_dateTimeMsFormat : m_dateTimeFormat;
            return true;
        }
    }
    switch (v.typeId()) {
    case QMetaType::LongLong: {
        // A sheet's numbers are doubles: a whole number one would round is
        // written as its digits.
        const qlonglong n = *static_cast<const qlonglong *>(v.constData());
        if (IsamValue::exactInDouble(n)) {
            cell.kind = Cell::Kind::Number;
            cell.number = double(n);
            return true;
        }
        break;
    }
    case QMetaType::Double: {
        // A double whose sixteen digits would read back as another number
        // is written as its exact digits instead.
        const double d = *static_cast<const double *>(v.constData());
        if (numberCellKeeps(d)) {
            cell.kind = Cell::Kind::Number;
            cell.number = d;
            return true;
        }
        if (std::isfinite(d)) {
            // A text of the shortest digits that read back as the double: no
            // more than it has (fifteen from the SQLite driver), but every one.
            char b[32];
            const auto r = std::to_chars(b, b + sizeof b, d);
            return asText(QString::fromLatin1(b, r.ptr - b));
        }
        // NaN and the infinities (IsamTarget::keepsNonFinite) as the grid shows them.
        return asText(IsamValue::text(v));
    }
    case QMetaType::Bool:
        cell.kind = Cell::Kind::Boolean;
        cell.number = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        if (v.typeId() != QMetaType::QTime
            && (v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date()) < firstSheetDay)
            return asText(IsamValue::shown(given));
        cell.kind = Cell::Kind::DateTime;
        cell.moment = v;
        if (v.typeId() != QMetaType::QDate && hasMilliseconds(v))
            m_millisecondColumn[c] = true;
        cell.format = v.typeId() == QMetaType::QDate ? m_dateFormat
            : v.typeId() == QMetaType::QTime         ? (m_millisecondColumn[c] ? m_timeMsFormat : m_timeFormat)
                                                     : (m_millisecondColumn[c] ? m_dateTimeMsFormat : m_dateTimeFormat);
        return true;
    default:
        break;
    }
    const QString s = v.typeId() == QMetaType::QString ? v.toString() : IsamValue::text(v);
    if ((kind == IsamType::Kind::Decimal || kind == IsamType::Kind::Currency) && IsamValue::fitsDouble(s)) {
        cell.kind = Cell::Kind::Number;
        cell.number = s.toDouble();
        return true;
    }
    if (s.size() > MaxCellText) {
        *why = QStringLiteral("a cell holds at most %1 characters").arg(MaxCellText);
        return false;
    }
    // The library takes a text up to its first NUL: the rest would be lost unseen.
    if (s.contains(QChar(u'\0'))) {
        *why = QStringLiteral("the text holds a NUL character, which a worksheet cell cannot keep");
        return false;
    }
    if (numberColumn && v.typeId() != QMetaType::QByteArray)
        return asText(s);
    cell.kind = Cell::Kind::Text;
    cell.text = s.toUtf8();
    return true;
}

bool IsamXlsxTarget::writeFailed(const QString &why)
{
    const qint64 rows = rowsAppended();
    m_writer.reset();
    setRowsKept(0);
    return fail(QStringLiteral("%1 cannot be written: %2. The workbook is not made: it keeps none of the %3 rows "
                               "given to it.")
                    .arg(QDir::toNativeSeparators(filePath()), why)
                    .arg(rows));
}

void IsamXlsxTarget::discard()
{
    // Let go unwritten: writing it would take seconds for a large sheet, on
    // the program's way out. The rows wait in the sheet's scratch file (removed
    // from its folder when made), which the library closes only when it
    // writes the workbook; freeing the workbook frees the rest.
    if (m_book) {
        if (m_sheet && m_sheet->optimize_tmpfile) {
            std::fclose(m_sheet->optimize_tmpfile);
            m_sheet->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(m_book);
        m_book = nullptr;
        m_sheet = nullptr;
    }
    m_writer.reset();
    setRowsKept(0);
}

bool IsamXlsxTarget::finish()
{
    if (!m_book)
        return error().isEmpty() ? fail(QStringLiteral("The table has not been made.")) : false;
    errno = 0;
    const lxw_error e = workbook_close(m_book);
    const int closeErrno = errno;
    m_book = nullptr;
    m_sheet = nullptr;
    if (e != LXW_NO_ERROR)
        return writeFailed(closeErrno ? QStringLiteral("%1 (%2)").arg(
                               QString::fromUtf8(lxw_strerror(e)), QString::fromLocal8Bit(std::strerror(closeErrno)))
                                      : QString::fromUtf8(lxw_strerror(e)));
    if (!m_writer->commitNew())
        return m_writer->targetExisted() ? madeMeanwhile(filePath()) : writeFailed(m_writer->reason());
    m_writer.reset();
    setRowsKept(rowsAppended());
    return true;
}
