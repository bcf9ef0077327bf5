#pragma once
// A value domain as the value tables hold it (HostValueDomain.h for the
// host's, GenericValueDomain.h for PostgreSQL's and SQLite's in generic mode):
// each value with the column type that holds it, the value as the server is
// given it, and what every path the program shows or writes it through must
// give: the result grid's text (also its copy, its print, the property sheet),
// the cross-tab's heading, and for each export target what it writes, or the
// reason it gives where its own type cannot hold the value.
//
// Texts are those of the C locale (ISO dates and times).

#include <QList>
#include <QString>

namespace ValueDomain {

// An export target family, by the reader that reads its files back.
enum Family : unsigned {
    Text = 1, // "Text;"
    Html = 2, // "HTML Export;"
    Sqlite = 4, // "Access"
    Dbase = 8, // "dBASE III;", "dBASE IV;", "dBASE 5.0;"
    Paradox34 = 16, // "Paradox 3.x;", "Paradox 4.x;"
    Paradox5 = 32, // "Paradox 5.x;"
    Xlsx = 64, // "Excel 3.0;" to "Excel 8.0;"
    Lotus = 128, // "Lotus WK1;", "Lotus WK3;"
    Paradox = Paradox34 | Paradox5,
    Every = 255,
};

// What the targets of `families` write, where it is not the grid's text: the
// text their reader gives back (nullptr: an empty field, NULL), and a part of
// the note that names the value and says why (nullptr: no note, the value is
// written as the target's type keeps it).
struct Kept
{
    unsigned families;
    const char *readBack;
    const char *note = nullptr;
};

struct Value
{
    const char *label;
    const char *column; // the column of the domain's table that holds it
    const char *sql; // the value as the server is given it
    const char *shows; // the grid's text
    // The cross-tab's heading of the value; nullptr: the grid's text.
    const char *heading = nullptr;
    QList<Kept> kept {};
    // Where the server the program reaches keeps or gives another value than
    // the domain's (the host's stand-in; a driver that cannot give it): what,
    // and the grid's text of what it gives (and its cross-tab heading).
    const char *standIn = nullptr;
    const char *standInShows = nullptr;
    const char *standInHeading = nullptr;
    // A number's sum as the cross-tab's raw view shows it (rounded to a
    // whole number, its digits grouped): every digit, as summed exactly.
    const char *summed = nullptr;
};

struct Column
{
    const char *name;
    const char *type; // the server's
};

// The grid's text of NULL, in every column.
inline QString nullText()
{
    return QStringLiteral("#NULL#");
}

} // namespace ValueDomain
