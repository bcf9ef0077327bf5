/*
 * Reads a column's type text into an IsamType with one regular expression: a word, then optionally
 * one or two numbers in parentheses. The word picks the kind. A text of any other shape, an
 * unknown word or numbers out of range leaves the kind Invalid.
 */
#include "IsamType.h"

#include <QRegularExpression>

namespace {

// Both the largest and the default size of Text and Binary.
constexpr int MaxTextSize = 255;

} // namespace

IsamType IsamType::parse(const QString &text)
{
    // Each number has at most six digits, so toInt below cannot overflow.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\s*([A-Za-z]+)\s*(?:\(\s*(\d{1,6})\s*(?:,\s*(\d{1,6})\s*)?\))?\s*$)"));
    const QRegularExpressionMatch m = shape.match(text);
    IsamType t;
    if (!m.hasMatch())
        return t;
    const QString word = m.captured(1).toLower();
    const bool hasFirst = m.hasCaptured(2) && !m.captured(2).isEmpty();
    const bool hasSecond = m.hasCaptured(3) && !m.captured(3).isEmpty();
    const int first = m.captured(2).toInt();
    const int second = m.captured(3).toInt();
    // For words that take no numbers: "Long(4)" keeps the kind Invalid.
    auto plain = [&](Kind k) {
        if (!hasFirst)
            t.kind = k;
        return t;
    };
    if (word == u"short" || word == u"smallint" || word == u"byte" || word == u"tinyint")
        return plain(Kind::Short);
    if (word == u"long" || word == u"integer" || word == u"int")
        return plain(Kind::Long);
    if (word == u"single" || word == u"real")
        return plain(Kind::Single);
    if (word == u"double" || word == u"float")
        return plain(Kind::Double);
    if (word == u"currency" || word == u"money")
        return plain(Kind::Currency);
    if (word == u"longtext" || word == u"memo")
        return plain(Kind::LongText);
    if (word == u"longbinary" || word == u"image")
        return plain(Kind::LongBinary);
    if (word == u"datetime" || word == u"date" || word == u"time" || word == u"timestamp") {
        t.dateOnly = word == u"date";
        t.timeOnly = word == u"time";
        return plain(Kind::DateTime);
    }
    if (word == u"bit" || word == u"boolean" || word == u"yesno" || word == u"logical")
        return plain(Kind::Bit);
    if (word == u"decimal" || word == u"numeric") {
        // Bare "Decimal" is Decimal(18,0). "Decimal(5,6)" and "Decimal(64)" are refused.
        const int p = hasFirst ? first : 18;
        const int s = hasSecond ? second : 0;
        if (p < 1 || p > MaxPrecision || s > p)
            return t;
        t.kind = Kind::Decimal;
        t.precision = p;
        t.scale = s;
        return t;
    }
    if (word == u"varchar" || word == u"char" || word == u"text" || word == u"varbinary" || word == u"binary") {
        // Text and binary take one number, so "VarChar(10,2)" is refused.
        if (hasSecond)
            return t;
        const bool binary = word.endsWith(u"binary");
        // Bare "Text" is 255; "Text(0)" and "Text(300)" are refused.
        const int n = hasFirst ? first : MaxTextSize;
        if (n < 1 || n > MaxTextSize)
            return t;
        t.kind = binary ? Kind::Binary : Kind::Text;
        t.size = n;
        return t;
    }
    // An unknown word leaves the kind Invalid.
    return t;
}
