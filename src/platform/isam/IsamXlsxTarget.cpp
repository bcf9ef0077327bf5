#include "IsamXlsxTarget.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>
#include <ombRuntime/SafeFileWriter.h>

#include <QDir>
#include <QFileInfo>

#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>

namespace {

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

} // namespace

IsamXlsxTarget::IsamXlsxTarget(const QString &file)
    : IsamFileTarget(Place::Workbook, file, {})
{
}

IsamXlsxTarget::~IsamXlsxTarget()
{
    if (m_book) {
        workbook_close(m_book);
        m_book = nullptr;
    }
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
    for (int c = 0; c < cols.size(); ++c)
        worksheet_write_string(m_sheet, 0, lxw_col_t(c), cols[c].name.toUtf8().constData(), nullptr);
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
    for (int c = 0; c < m_row.size(); ++c) {
        const QVariant &v = m_row[c];
        if (v.typeId() == QMetaType::QString && v.toString().size() > MaxCellText)
            return refuseRow(
                QStringLiteral("%1: a cell holds at most %2 characters").arg(columns()[c].name).arg(MaxCellText));
        if (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() * 2 > MaxCellText)
            return refuseRow(QStringLiteral("%1: the binary value is too long for a cell").arg(columns()[c].name));
    }
    const lxw_row_t r = lxw_row_t(m_nextRow);
    for (int c = 0; c < m_row.size(); ++c) {
        const QVariant &v = m_row[c];
        const lxw_col_t col = lxw_col_t(c);
        if (omb::isDbNull(v))
            continue;
        lxw_error e = LXW_NO_ERROR;
        const IsamType::Kind kind = types()[c].kind;
        switch (v.typeId()) {
        case QMetaType::LongLong: {
            // A sheet's numbers are doubles: a whole number one would round
            // is written as its digits.
            const qlonglong n = *static_cast<const qlonglong *>(v.constData());
            e = IsamValue::exactInDouble(n)
                ? worksheet_write_number(m_sheet, r, col, double(n), nullptr)
                : worksheet_write_string(m_sheet, r, col, QByteArray::number(n).constData(), nullptr);
            break;
        }
        case QMetaType::Double:
            e = worksheet_write_number(m_sheet, r, col, v.toDouble(), nullptr);
            break;
        case QMetaType::Bool:
            e = worksheet_write_boolean(m_sheet, r, col, v.toBool(), nullptr);
            break;
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime: {
            lxw_datetime d = toLxw(v);
            lxw_format *f = v.typeId() == QMetaType::QDate ? m_dateFormat
                : v.typeId() == QMetaType::QTime           ? m_timeFormat
                                                           : m_dateTimeFormat;
            e = worksheet_write_datetime(m_sheet, r, col, &d, f);
            break;
        }
        default: {
            const QString s = v.typeId() == QMetaType::QString ? v.toString() : IsamValue::text(v);
            const bool number
                = (kind == IsamType::Kind::Decimal || kind == IsamType::Kind::Currency) && IsamValue::fitsDouble(s);
            e = number ? worksheet_write_number(m_sheet, r, col, s.toDouble(), nullptr)
                       : worksheet_write_string(m_sheet, r, col, s.toUtf8().constData(), nullptr);
            break;
        }
        }
        if (e != LXW_NO_ERROR)
            return refuseRow(QStringLiteral("%1: %2").arg(columns()[c].name, QString::fromUtf8(lxw_strerror(e))));
    }
    ++m_nextRow;
    noteRowAppended();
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
