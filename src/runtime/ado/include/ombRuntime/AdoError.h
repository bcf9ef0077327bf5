#pragma once
#include <QString>
#include <ombRuntime/RuntimeExport.h>

// One provider error or warning, as ADO's Error object: Number is the HRESULT
// (signed 32-bit), NativeError the driver's own code, SQLState the five-character state.
class OMB_RUNTIME_EXPORT AdoError
{
public:
    AdoError() = default;
    AdoError(long number, QString description, QString sqlState, long nativeError, QString source)
        : m_number(number)
        , m_description(std::move(description))
        , m_sqlState(std::move(sqlState))
        , m_nativeError(nativeError)
        , m_source(std::move(source))
    {
    }

    long Number() const { return m_number; }
    const QString &Description() const { return m_description; }
    const QString &SQLState() const { return m_sqlState; }
    long NativeError() const { return m_nativeError; }
    const QString &Source() const { return m_source; }

private:
    long m_number = 0;
    QString m_description;
    QString m_sqlState;
    long m_nativeError = 0;
    QString m_source;
};
