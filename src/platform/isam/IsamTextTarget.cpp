/*
 * Writes a table as comma-separated UTF-8 text. createTable() writes a quoted header row of the
 * column names. appendRow() writes each coerced row into the stream buffer as one line ending in
 * CRLF: NULL fields are left empty, texts and bytes are quoted, and numbers and other values are
 * written bare.
 */
#include "IsamTextTarget.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>

IsamTextTarget::IsamTextTarget(const QString &folder, bool byteOrderMark, bool formulaGuard)
    : IsamStreamTarget(folder, { QStringLiteral(".txt"), QStringLiteral(".csv") }, byteOrderMark)
    , m_formulaGuard(formulaGuard)
{
    // Timestamps keep their full fraction, since the file holds them as text.
    keepTimestampFractions();
}

// "-12.5" passes; "-" fails for having no digit, and "1e5" fails because only digits, points and a
// leading minus are allowed.
bool IsamTextTarget::plainNumber(const QString &text)
{
    // A sign, digits and a point, or NaN and the infinities as the grid shows them.
    if (text == u"NaN" || text == u"Infinity" || text == u"-Infinity")
        return true;
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    bool digit = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u'.')
            return false;
    }
    return digit;
}

bool IsamTextTarget::looksLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    // A text that starts with one of these characters, such as "-5" or "=A1", counts as a formula.
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

void IsamTextTarget::appendQuoted(QByteArray &out, const QString &text)
{
    out.append('"');
    const qsizetype start = out.size();
    IsamValue::appendText(out, text);
    // A quote is one byte in UTF-8, never part of another character.
    if (out.indexOf('"', start) >= 0) {
        // Only the part after the opening quote is doubled, so a"b is written as "a""b".
        const QByteArray doubled = out.mid(start).replace("\"", "\"\"");
        out.truncate(start);
        out.append(doubled);
    }
    out.append('"');
}

bool IsamTextTarget::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    if (!prepareTable(name, cols) || !openFile())
        return false;
    QByteArray &out = buffer();
    for (int c = 0; c < cols.size(); ++c) {
        if (c)
            out.append(',');
        appendQuoted(out, cols[c].name);
    }
    out.append("\r\n");
    return true;
}

bool IsamTextTarget::appendRow(const QList<QVariant> &values)
{
    if (!isOpen())
        return refuseRow(QStringLiteral("The table has not been made."));
    if (!coerceRow(values, m_row))
        return false;
    QByteArray &out = buffer();
    for (int c = 0; c < m_row.size(); ++c) {
        if (c)
            out.append(',');
        const QVariant &v = m_row[c];
        // A NULL writes nothing between the commas, which leaves an empty field.
        if (omb::isDbNull(v))
            continue;
        switch (v.typeId()) {
        case QMetaType::QString: {
            // "-12.5" in a Currency column goes out bare. In a Text column it is quoted, and with
            // the formula guard on it becomes "'-12.5", since a leading minus counts as a formula.
            const IsamType::Kind kind = types()[c].kind;
            const QString &text = *static_cast<const QString *>(v.constData());
            // Digits alone in a number column (a whole number beyond 64 bits
            // in a Double one); any other text there is quoted as text is.
            if ((kind == IsamType::Kind::Decimal || kind == IsamType::Kind::Currency || kind == IsamType::Kind::Double)
                && plainNumber(text))
                IsamValue::appendText(out, text);
            else if (m_formulaGuard && looksLikeFormula(text))
                appendQuoted(out, u'\'' + text);
            else
                appendQuoted(out, text);
            break;
        }
        case QMetaType::QByteArray:
            appendQuoted(out, IsamValue::text(v));
            break;
        default:
            IsamValue::appendUtf8(out, v);
            break;
        }
    }
    out.append("\r\n");
    rowWritten();
    return true;
}
