/*
 * Exception type of the parser: a std::runtime_error that carries only its message.
 */
#include <ombDB2Parser/GPError.h>

namespace ombparser {

GPError::GPError(const std::string &what)
    : std::runtime_error(what)
{
}

GPError::~GPError() = default;

} // namespace ombparser
