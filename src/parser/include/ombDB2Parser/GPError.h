#pragma once

#include "OmbParserGlobal.h"

#include <stdexcept>
#include <string>

namespace ombparser {

// Raised by the companion classes on input they cannot read (a truncated table
// file, an edge whose set index is not a number). The engine's public entry
// points turn it into a result; a caller using the companions directly sees it.
class OMB_PARSER_EXPORT GPError : public std::runtime_error
{
public:
    explicit GPError(const std::string &what);
    ~GPError() override;
};

} // namespace ombparser
