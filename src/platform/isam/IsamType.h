#pragma once
#include <QString>

// A column type of an export target, read from the type text the export wizard
// shows and the user may edit. The words are those of desktop database DDL:
// Short, Long, Byte, Single, Double, Currency, Decimal(p,s), VarChar(n),
// Text(n), LongText, Memo, VarBinary(n), LongBinary, DateTime, Bit; a few
// common synonyms (Integer, SmallInt, Char(n), Numeric(p,s), Float, Real,
// Boolean, YesNo, Date, Time, Timestamp) are read as well. Case does not
// matter; blanks around the words and numbers are allowed.
struct IsamType
{
    enum class Kind {
        Invalid,
        Short,
        Long,
        Single,
        Double,
        Currency,
        Decimal,
        Text,
        LongText,
        Binary,
        LongBinary,
        DateTime,
        Bit
    };

    Kind kind = Kind::Invalid;
    // Text and Binary: the most characters or bytes.
    int size = 0;
    // Decimal: digits in all and after the point.
    int precision = 0;
    int scale = 0;
    // DateTime: the values are dates alone (the type text "Date", or a DATE
    // column of the source).
    bool dateOnly = false;
    // A DateTime column of times of day ("Time", or a TIME column of the source).
    bool timeOnly = false;
    // Double: the values are a source's decimals (IsamColumn::decimal), with
    // precision their declared digits (0 where none are declared).
    bool decimal = false;
    // Decimal: the target's field has `scale` decimals of its own (a dBASE N
    // field), so a value is written with that many and one with more is
    // refused. Any other field keeps a decimal as the grid shows it: a
    // declared scale is no promise about the values (PostgreSQL's NUMERIC
    // without digits is described as NUMERIC(28,6) and holds any).
    bool fixedScale = false;

    // Decimal's most digits: the host's own (DB2 for i's DECIMAL and NUMERIC
    // hold 63); a bigger precision is refused so that a value never loses
    // digits unseen.
    static constexpr int MaxPrecision = 63;

    bool valid() const { return kind != Kind::Invalid; }
    bool isNumber() const
    {
        return kind == Kind::Short || kind == Kind::Long || kind == Kind::Single || kind == Kind::Double
            || kind == Kind::Currency || kind == Kind::Decimal;
    }

    // Whether a binary double keeps every value the column may hold: a column
    // of doubles, or of decimals whose declared digits are 15 or fewer. A
    // decimal of more digits, or of digits not declared, holds integers past
    // 2^53 that a double would round.
    bool keptInDouble() const
    {
        if (kind == Kind::Decimal || (kind == Kind::Double && decimal))
            return precision >= 1 && precision <= 15;
        return kind == Kind::Single || kind == Kind::Double;
    }

    static IsamType parse(const QString &text);
};
