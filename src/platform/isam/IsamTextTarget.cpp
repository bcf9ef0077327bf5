#include "IsamTextTarget.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>

IsamTextTarget::IsamTextTarget(const QString &folder, bool byteOrderMark)
    : IsamStreamTarget(folder, { QStringLiteral(".txt"), QStringLiteral(".csv") }, byteOrderMark)
{
}

void IsamTextTarget::appendQuoted(QByteArray &out, const QString &text)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    if (utf8.contains('"'))
        out.append(QByteArray(utf8).replace("\"", "\"\""));
    else
        out.append(utf8);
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
        if (omb::isDbNull(v))
            continue;
        switch (v.typeId()) {
        case QMetaType::QString: {
            const IsamType::Kind kind = types()[c].kind;
            if (kind == IsamType::Kind::Decimal || kind == IsamType::Kind::Currency)
                out.append(v.toString().toLatin1());
            else
                appendQuoted(out, v.toString());
            break;
        }
        case QMetaType::LongLong:
            out.append(QByteArray::number(v.toLongLong()));
            break;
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
