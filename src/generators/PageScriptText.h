#pragma once
#include <QString>

// How the page writer puts text it did not write itself into a server page:
// VBScript string expressions, HTML text and attribute values, identifiers made
// from field names, and the connection text without its password. Kept in one
// place so that no text from a user or a database reaches a page unquoted.
namespace PageScriptText {

// A VBScript expression whose value is text: "..." with every double quote
// doubled and every "%>" split as "%" & ">" (a server page would end its
// script block there, even inside a string); a text of several lines becomes
// its lines joined with & vbCrLf &, so a statement typed over several lines
// keeps its line breaks.
QString vbString(const QString &text);
// Text for HTML content or a quoted attribute value: & < > " and ' as entities.
QString html(const QString &text);
// A VBScript identifier part from a field name: the trimmed name with every
// character that an identifier cannot hold replaced by "_".
QString identifierPart(const QString &name);
// The name of the server-side value that holds the connection's password.
QString passwordVariable();
// The connection text as a VBScript expression. A password in it (PWD= or
// PASSWORD=) never appears in the page: its value is read from the
// application variable passwordVariable() instead.
QString connectionExpression(const QString &connection);
// True when the connection text holds a password.
bool hasPassword(const QString &connection);

} // namespace PageScriptText
