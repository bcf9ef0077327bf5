#pragma once

#include "OmbParserGlobal.h"

#include <cstdint>
#include <string>

namespace ombparser {

// One value of a table-file record or of a stream read: empty, Boolean, 16-bit
// integer or text, plus the null value that a read outside a record gives.
class OMB_PARSER_EXPORT GPValue
{
public:
    enum Type { Null, Empty, Boolean, Integer, Text };

    GPValue();
    static GPValue null();
    static GPValue fromBool(bool value);
    static GPValue fromInt(int16_t value);
    static GPValue fromText(std::u16string value);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Null; }
    bool isEmpty() const { return m_type == Empty; }

    // Conversions as the loader applies them: empty and null give 0, False and "";
    // a Boolean reads as the text "True"/"False" and as -1/0; a text converts to a
    // number only when it is a decimal number within 16 bits, else 0.
    int16_t toInt() const;
    bool toBool() const;
    std::u16string toText() const;

    bool operator==(const GPValue &other) const = default;

private:
    Type m_type = Empty;
    bool m_bool = false;
    int16_t m_int = 0;
    std::u16string m_text;
};

} // namespace ombparser
