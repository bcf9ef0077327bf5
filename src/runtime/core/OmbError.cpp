#include <ombRuntime/OmbError.h>

OmbError::OmbError(long number, QString source, QString description)
    : m_number(number)
    , m_source(std::move(source))
    , m_description(std::move(description))
{
    m_what = QStringLiteral("%1 (%2): %3").arg(m_number).arg(m_source, m_description).toUtf8();
}

const char *OmbError::what() const noexcept
{
    return m_what.constData();
}
