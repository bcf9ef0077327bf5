#pragma once
#include "AspPageSettings.h"

#include <QString>
#include <QStringList>

// Writes the classic server page of the page wizard: VBScript over ADODB that
// opens the connection, runs the statement with its parameters taken from the
// request (or their defaults), and writes the rows as an HTML table under a
// title and a heading row and above a totals row. Lines end with CR LF, except
// the last.
//
// Every text that comes from the user or the database goes through
// PageScriptText: literals with their quotes doubled, headings, the title and
// every shown value HTML-encoded, and the connection's password kept out of
// the page (read from an application variable).
class AspPageWriter
{
public:
    static QString write(const AspPageSettings &settings);

    // The identifier part of each chosen field, in order: the trimmed name with
    // characters an identifier cannot hold replaced, made unique without regard
    // to case by a numbered suffix.
    static QStringList identifiers(const AspPageSettings &settings);
    // A parameter default as the page writes it: as typed (an expression), but
    // a date or time value of a date or time parameter as a VBScript date literal.
    static QString defaultExpression(const AspPageSettings::Parameter &parameter);
};
