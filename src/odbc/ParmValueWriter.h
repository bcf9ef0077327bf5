#pragma once
#include "ParmSlot.h"

#include <QVariant>

namespace ombodbc::detail {

// Writes one value into one parameter slot: the single-row block of Bind and
// BindProcParm, a row of a parameter array, a PutBD position, a row of the
// bulk-add buffer. Every path converts a value the same way, so that a fix to
// one conversion reaches them all.
class ParmValueWriter
{
public:
    enum class Result {
        Written,
        // The value does not convert to the slot's type, or is outside its range.
        NotConverted,
        // A text slot, only text taken, and the value is no text.
        NotText,
        TooLong,
        // The slot has no C type that takes a value.
        NoValueType,
    };

    enum class TextFrom {
        TextOnly,
        // Other values are formatted (VB's Format) for a text slot.
        AnyValue,
    };

    // NULL only sets the indicator; any other value sets it to the length
    // written. Nothing is written unless the result is Written. clearText
    // zeroes the whole of a text slot before the value goes in.
    static Result write(
        const QVariant &value, const ParmSlot &slot, SQLLEN &indicator, TextFrom textFrom, bool clearText = false);
};

} // namespace ombodbc::detail
