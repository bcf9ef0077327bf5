/*
 * Tagged value holding a boolean, a 16-bit integer or UTF-16 text. The static factories set the
 * tag and payload, and toInt, toBool and toText convert between the kinds. Any other tag,
 * including Null, converts to 0, false or empty text.
 */
#include <ombDB2Parser/GPValue.h>

#include <ombDB2Parser/GPText.h>

namespace ombparser {

GPValue::GPValue() = default;

GPValue GPValue::null()
{
    GPValue v;
    v.m_type = Null;
    return v;
}

GPValue GPValue::fromBool(bool value)
{
    GPValue v;
    v.m_type = Boolean;
    v.m_bool = value;
    return v;
}

GPValue GPValue::fromInt(int16_t value)
{
    GPValue v;
    v.m_type = Integer;
    v.m_int = value;
    return v;
}

GPValue GPValue::fromText(std::u16string value)
{
    GPValue v;
    v.m_type = Text;
    v.m_text = std::move(value);
    return v;
}

int16_t GPValue::toInt() const
{
    switch (m_type) {
    case Boolean:
        // True converts to -1, with all bits set, and false to 0.
        return m_bool ? -1 : 0;
    case Integer:
        return m_int;
    case Text: {
        int16_t out = 0;
        // Text that does not parse as a 16-bit integer gives 0.
        return gptext::parseInt16(m_text, out) ? out : 0;
    }
    default:
        return 0;
    }
}

bool GPValue::toBool() const
{
    switch (m_type) {
    case Boolean:
        return m_bool;
    case Integer:
        return m_int != 0;
    case Text:
        // Only "true", in any letter case, is true; "1" or "yes" give false.
        return gptext::equalsIgnoreCase(m_text, u"True");
    default:
        return false;
    }
}

std::u16string GPValue::toText() const
{
    switch (m_type) {
    case Boolean:
        return m_bool ? u"True" : u"False";
    case Integer:
        // Integers become decimal text, for example -5 becomes "-5".
        return gptext::number(m_int);
    case Text:
        return m_text;
    default:
        return {};
    }
}

} // namespace ombparser
