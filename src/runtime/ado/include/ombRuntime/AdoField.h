#pragma once
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/RuntimeExport.h>

#include <QString>
#include <QVariant>

class AdoRecordset;

// One column of a recordset. Value reads the recordset's current row: a database
// NULL is omb::dbNull(), distinct from an empty text; a value the provider could
// not deliver raises DB_E_ERRORSOCCURRED (0x80040E21); no current row raises
// adErrNoCurrentRecord. Writing Value puts the recordset into edit mode (or
// fills the row that AddNew started); Update stores it.
//
// Types are ADO type codes (AdoDataType). DECIMAL and NUMERIC values come as a
// QString holding every digit the driver gave ("." as decimal point), BIGINT as
// qlonglong, REAL as float, timestamps as QDateTime (milliseconds), dates as
// QDate, times as QTime, binary data as QByteArray.
class OMB_RUNTIME_EXPORT AdoField
{
public:
    AdoField(AdoRecordset *owner, int index, QString name, int type, long definedSize, long attributes);

    const QString &Name() const { return m_name; }
    int Type() const { return m_type; }
    long DefinedSize() const { return m_definedSize; }
    int Precision() const { return m_precision; }
    int NumericScale() const { return m_numericScale; }
    long Attributes() const { return m_attributes; }
    int index() const { return m_index; }

    QVariant Value() const;
    void setValue(const QVariant &value);
    // The value as it was read from the row before any change in the edit buffer.
    QVariant OriginalValue() const;
    // Bytes for binary data, characters for text, bytes of the fixed size otherwise;
    // -1 (adUnknown) without a current row, 0 for NULL.
    long ActualSize() const;
    // Successive pieces of a long value: characters of text, bytes of binary data.
    // Each call goes on where the last one ended on the same row; past the end it
    // gives NULL.
    QVariant GetChunk(long length);

    AdoProperties &Properties() { return m_properties; }
    const AdoProperties &Properties() const { return m_properties; }

    // Settable while the recordset is still closed (after Fields.Append), as in ADO.
    void setPrecision(int precision);
    void setNumericScale(int scale);
    void setAttributes(long attributes);
    void setDefinedSize(long size);
    void setType(int type);

private:
    friend class AdoRecordset;
    friend class AdoFields;
    void checkClosedForDefinition() const;

    AdoRecordset *m_owner;
    int m_index;
    QString m_name;
    int m_type;
    long m_definedSize;
    long m_attributes;
    int m_precision = 255;
    int m_numericScale = 255;
    AdoProperties m_properties;
    // GetChunk's place: the row it belongs to and the offset reached
    long m_chunkRow = -2;
    long m_chunkOffset = 0;
};
