#pragma once
#include <ombRuntime/AdoProperties.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/RuntimeExport.h>

#include <QString>
#include <QVariant>

#include <memory>

// One parameter of a command: appended by the caller (CreateParameter/Append) or
// derived from the statement by Parameters.Refresh. After an execution, output
// and input-output parameters hold the values the statement returned.
class OMB_RUNTIME_EXPORT AdoParameter
{
public:
    AdoParameter() = default;
    AdoParameter(QString name, int type, int direction, long size, QVariant value)
        : m_name(std::move(name))
        , m_type(type)
        , m_direction(direction)
        , m_size(size)
        , m_value(std::move(value))
    {
    }

    const QString &Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int Type() const { return m_type; }
    void setType(int type) { m_type = type; }
    int Direction() const { return m_direction; }
    void setDirection(int direction) { m_direction = direction; }
    long Size() const { return m_size; }
    void setSize(long size) { m_size = size; }
    int Precision() const { return m_precision; }
    void setPrecision(int precision) { m_precision = precision; }
    int NumericScale() const { return m_numericScale; }
    void setNumericScale(int scale) { m_numericScale = scale; }
    // adParamSigned 16, adParamNullable 64, adParamLong 128
    long Attributes() const { return m_attributes; }
    void setAttributes(long attributes) { m_attributes = attributes; }
    const QVariant &Value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    AdoProperties &Properties() { return m_properties; }

    // What the driver described for a derived parameter; 0 when appended by hand.
    int odbcSqlType() const { return m_odbcType; }
    unsigned long odbcSize() const { return m_odbcSize; }
    int odbcDigits() const { return m_odbcDigits; }
    void setOdbcDescription(int sqlType, unsigned long size, int digits)
    {
        m_odbcType = sqlType;
        m_odbcSize = size;
        m_odbcDigits = digits;
    }

private:
    QString m_name;
    int m_type = adEmpty;
    int m_direction = adParamInput;
    long m_size = 0;
    int m_precision = 0;
    int m_numericScale = 0;
    long m_attributes = 0;
    QVariant m_value;
    AdoProperties m_properties;
    int m_odbcType = 0;
    unsigned long m_odbcSize = 0;
    int m_odbcDigits = 0;
};

using AdoParameterPtr = std::shared_ptr<AdoParameter>;
