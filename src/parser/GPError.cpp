#include "GPError.h"

GPError::GPError(const std::string &what)
    : std::runtime_error(what)
{
}

GPError::~GPError() = default;
