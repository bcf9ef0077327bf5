#pragma once

#include "OmbParserGlobal.h"

#include <string>
#include <string_view>

namespace ombparser {

// Text helpers of the engine. All engine texts are UTF-16; callers on the Qt side
// convert with QString::fromStdU16String / toStdU16String, plain C++ callers with these.
namespace gptext {

// Simple one-to-one case folding (to small letters) for the alphabets a SQL text
// realistically holds: Latin with its supplements, Greek and Cyrillic.
OMB_PARSER_EXPORT char16_t foldCase(char16_t c);
OMB_PARSER_EXPORT bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

// Invalid UTF-8 bytes decode to U+FFFD; unpaired surrogates encode as U+FFFD.
OMB_PARSER_EXPORT std::u16string fromUtf8(std::string_view utf8);
OMB_PARSER_EXPORT std::string toUtf8(std::u16string_view utf16);

// Decimal text of a number, and the reverse; parseInt16 fails on anything that
// is not an optionally signed decimal number within 16 bits.
OMB_PARSER_EXPORT std::u16string number(long long value);
OMB_PARSER_EXPORT bool parseInt16(std::u16string_view text, int16_t &out);

} // namespace gptext

} // namespace ombparser
