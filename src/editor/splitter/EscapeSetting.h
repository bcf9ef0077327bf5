#pragma once
#include <QStringView>

// How PostgreSQL reads a '...' literal (not E'...', U&'...', B'...' or X'...'):
// with backslash escapes when its setting standard_conforming_strings is off,
// as written when it is on. A statement of a script may change the setting
// for the statements after it, as the server then reads them.
class EscapeSetting
{
public:
    // The reading after the statement (its text without comments): changed by
    // SET [SESSION | LOCAL] standard_conforming_strings {TO | =} value or
    // DEFAULT, RESET standard_conforming_strings, RESET ALL and DISCARD ALL;
    // current for any other statement, or a value the server refuses. atReset:
    // the reading a RESET returns to.
    static bool after(QStringView statement, bool current, bool atReset);

    // PostgreSQL's reading of a boolean setting's value (parse_bool): true,
    // false, yes, no, on, off, 1, 0 and their unambiguous prefixes, in any
    // case; false when the value is none of them.
    static bool parseBool(QStringView value, bool *result);
};
