#pragma once
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/RuntimeExport.h>

#include <QString>
#include <QVariant>

// One entry of an ADO object's Properties collection: a named, typed value
// with ADO's property attribute flags (1 required, 2 optional, 512 read, 1024 write).
class OMB_RUNTIME_EXPORT AdoProperty
{
public:
    AdoProperty() = default;
    AdoProperty(QString name, int type, QVariant value, long attributes)
        : m_name(std::move(name))
        , m_type(type)
        , m_value(std::move(value))
        , m_attributes(attributes)
    {
    }

    const QString &Name() const { return m_name; }
    int Type() const { return m_type; }
    const QVariant &Value() const { return m_value; }
    long Attributes() const { return m_attributes; }

    void setValue(const QVariant &value) { m_value = value; }

private:
    QString m_name;
    int m_type = adVariant;
    QVariant m_value;
    long m_attributes = adPropRead;
};
