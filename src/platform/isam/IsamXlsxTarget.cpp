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
    return (v.typeId() == QMetaType::QTime ? v.toTime() : v.toDateTime().time()).msec() != 0;
}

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
    m_timeFormat = workbook_add_format(m_book);
    format_set_num_format(m_timeFormat, "hh:mm:ss");
    // A cell holds milliseconds where its value has them, and shows them.
    m_dateTimeMsFormat = workbook_add_format(m_book);
    format_set_num_format(m_dateTimeMsFormat, "yyyy-mm-dd hh:mm:ss.000");
    m_timeMsFormat = workbook_add_format(m_book);
    format_set_num_format(m_timeMsFormat, "hh:mm:ss.000");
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
        if (!makeCell(c, m_row[c], m_cells[c], &why))
            return refuseRow(QStringLiteral("%1: %2").arg(columns()[c].name, why));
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

bool IsamXlsxTarget::makeCell(int c, const QVariant &given, Cell &cell, QString *why)
{
    cell.kind = Cell::Kind::None;
    if (omb::isDbNull(given))
        return true;
    const IsamType::Kind kind = types()[c].kind;
    QVariant v = given;
    if (v.metaType() == QMetaType::fromType<AdoTimestamp>()) {
        // A cell holds milliseconds: the value as its date type keeps it.
        const auto *t = static_cast<const AdoTimestamp *>(v.constData());
        if (t->digits > 0)
            m_millisecondColumn[c] = true;
        v = IsamValue::millisecondValue(*t);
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
    case QMetaType::Double:
        // A double whose sixteen digits would read back as another number
        // is written as its exact digits instead.
        if (numberCellKeeps(*static_cast<const double *>(v.constData()))) {
            cell.kind = Cell::Kind::Number;
            cell.number = *static_cast<const double *>(v.constData());
            return true;
        }
        cell.kind = Cell::Kind::Text;
        if (std::isfinite(*static_cast<const double *>(v.constData()))) {
            // A text of the shortest digits that read back as the double: no
            // more than it has (fifteen from the SQLite driver), but every one.
            char b[32];
            const auto r = std::to_chars(b, b + sizeof b, *static_cast<const double *>(v.constData()));
            cell.text = QByteArray(b, r.ptr - b);
        } else {
            // NaN and the infinities (IsamTarget::keepsNonFinite) as the grid shows them.
            cell.text = IsamValue::text(v).toUtf8();
        }
        return true;
    case QMetaType::Bool:
        cell.kind = Cell::Kind::Boolean;
        cell.number = v.toBool() ? 1 : 0;
        return true;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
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
