#include "ResultCellText.h"

#include "AdoRecordset.h"
#include "DbNull.h"
#include "VbFormat.h"

#include <exception>

QString ResultCellText::text(const QVariant &value)
{
    // The common column types go straight to text: a million-row read calls this
    // for every cell.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        return QString::number(value.toInt());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toUInt());
    case QMetaType::LongLong:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    default:
        break;
    }
    if (omb::isDbNull(value))
        return nullText();
    return omb::vbFormat(value, QString());
}

QString ResultCellText::read(const AdoRecordset &rs, int index, bool *failed)
{
    if (failed)
        *failed = false;
    try {
        return text(rs.fieldValue(index));
    } catch (const std::exception &) {
        if (failed)
            *failed = true;
        return errorText();
    }
}
