#pragma once
#include <QString>
#include <exception>
#include <ombRuntime/RuntimeExport.h>

// The one exception type for numbered errors: a number, the source word that
// raised it and a readable description.
class OMB_RUNTIME_EXPORT OmbError : public std::exception
{
public:
    OmbError(long number, QString source, QString description);

    long number() const noexcept { return m_number; }
    const QString &source() const noexcept { return m_source; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override;

private:
    long m_number;
    QString m_source;
    QString m_description;
    QByteArray m_what;
};
