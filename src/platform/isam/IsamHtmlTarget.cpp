/*
 * Writes a table as an HTML page through IsamStreamTarget's buffer. createTable adds the document
 * head, the caption and the header row, and appendRow adds one tr per row. trailer() gives the
 * closing tags to the base class through its override.
 */
#include "IsamHtmlTarget.h"

#include "IsamValue.h"
#include <ombRuntime/DbNull.h>

IsamHtmlTarget::IsamHtmlTarget(const QString &folder, bool byteOrderMark)
    : IsamStreamTarget(folder, { QStringLiteral(".htm"), QStringLiteral(".html") }, byteOrderMark)
{
    keepTimestampFractions();
}

void IsamHtmlTarget::appendEscaped(QByteArray &out, const QString &text)
{
    // toHtmlEscaped turns <, >, & and " into entities before the UTF-8 encoding that the page's
    // meta charset declares.
    out.append(text.toHtmlEscaped().toUtf8());
}

bool IsamHtmlTarget::createTable(const QString &name, const QList<IsamColumn> &cols)
{
    // The name and the columns are checked before the file is opened, so a refused table opens
    // nothing.
    if (!prepareTable(name, cols) || !openFile())
        return false;
    QByteArray &out = buffer();
    out.append("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>");
    appendEscaped(out, name);
    out.append("</title>\r\n</head>\r\n<body>\r\n<table border=\"1\">\r\n<caption>");
    appendEscaped(out, name);
    out.append("</caption>\r\n<thead>\r\n<tr>");
    for (const IsamColumn &c : cols) {
        out.append("<th>");
        appendEscaped(out, c.name);
        out.append("</th>");
    }
    out.append("</tr>\r\n</thead>\r\n<tbody>\r\n");
    return true;
}

bool IsamHtmlTarget::appendRow(const QList<QVariant> &values)
{
    if (!isOpen())
        return refuseRow(QStringLiteral("The table has not been made."));
    // A false from coerceRow is passed on before anything goes into the buffer, so a refused row
    // leaves no partial tr.
    if (!coerceRow(values, m_row))
        return false;
    QByteArray &out = buffer();
    out.append("<tr>");
    for (const QVariant &v : m_row) {
        out.append("<td>");
        // Numbers, dates, True/False and hexadecimal need no escaping.
        if (v.typeId() == QMetaType::QString)
            appendEscaped(out, v.toString());
        else
            IsamValue::appendUtf8(out, v);
        out.append("</td>");
    }
    out.append("</tr>\r\n");
    // Counted only after the whole row, with its closing tag, is in the buffer.
    rowWritten();
    return true;
}

QByteArray IsamHtmlTarget::trailer() const
{
    return QByteArrayLiteral("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n");
}
