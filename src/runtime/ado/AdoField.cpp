#include <ombRuntime/AdoField.h>

#include "AdoOdbc.h"
#include <ombRuntime/AdoRecordset.h>
#include <ombRuntime/DbNull.h>

AdoField::AdoField(AdoRecordset *owner, int index, QString name, int type, long definedSize, long attributes)
    : m_owner(owner)
    , m_index(index)
    , m_name(std::move(name))
    , m_type(type)
    , m_definedSize(definedSize)
    , m_attributes(attributes)
{
}

QVariant AdoField::Value() const
{
    return m_owner->fieldValue(m_index);
}

void AdoField::setValue(const QVariant &value)
{
    m_owner->setFieldValue(m_index, value);
}

QVariant AdoField::OriginalValue() const
{
    return m_owner->fieldOriginalValue(m_index);
}

long AdoField::ActualSize() const
{
    if (m_owner->Eof() || m_owner->Bof())
        return adUnknown;
    const QVariant v = Value();
    if (omb::isDbNull(v) || !v.isValid())
        return 0;
    if (v.typeId() == QMetaType::QByteArray)
        return long(v.toByteArray().size());
    if (v.typeId() == QMetaType::QString)
        return long(v.toString().size());
    return AdoTypes::fixedSize(m_type) ? AdoTypes::fixedSize(m_type) : long(v.toString().size());
}

QVariant AdoField::GetChunk(long length)
{
    const long row = m_owner->currentRowKey();
    if (row != m_chunkRow) {
        m_chunkRow = row;
        m_chunkOffset = 0;
    }
    const QVariant v = Value();
    if (omb::isDbNull(v))
        return v;
    if (length < 0)
        length = 0;
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray all = v.toByteArray();
        if (m_chunkOffset >= all.size())
            return omb::dbNull();
        const QByteArray part = all.mid(m_chunkOffset, length);
        m_chunkOffset += part.size();
        return part;
    }
    const QString all = v.toString();
    if (m_chunkOffset >= all.size())
        return omb::dbNull();
    const QString part = all.mid(m_chunkOffset, length);
    m_chunkOffset += part.size();
    return part;
}

void AdoField::checkClosedForDefinition() const
{
    if (m_owner && m_owner->State() != adStateClosed)
        AdoOdbc::raise(AdoErrorCode::adErrObjectOpen,
            QStringLiteral("Operation is not allowed when the object is open."), QStringLiteral("ADODB.Field"));
}

void AdoField::setPrecision(int precision)
{
    checkClosedForDefinition();
    m_precision = precision;
}

void AdoField::setNumericScale(int scale)
{
    checkClosedForDefinition();
    m_numericScale = scale;
}

void AdoField::setAttributes(long attributes)
{
    checkClosedForDefinition();
    m_attributes = attributes == adFldUnspecified ? 0 : attributes;
}

void AdoField::setDefinedSize(long size)
{
    checkClosedForDefinition();
    m_definedSize = size;
}

void AdoField::setType(int type)
{
    checkClosedForDefinition();
    m_type = type;
}
