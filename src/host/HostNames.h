#pragma once
#include <QString>

// The host's rules for the names of libraries, files and members, checked before
// a name typed by the user goes into a CL command or an SQL statement.
class HostNames
{
public:
    // A simple system name: 1 to 10 characters, the first A-Z, $, # or @, the
    // others also 0-9 and _. Lower-case letters count as their capitals, since
    // the host folds unquoted names. Quoted names and periods are refused: both
    // would change the meaning of the commands and statements the name goes into.
    static bool isSystemName(const QString &name);

    // The name as the host knows it (blanks around it removed, capitals), or an
    // empty string when it breaks the rules; error then says why, naming the
    // name by what (e.g. "Library").
    static QString checked(const QString &typed, const QString &what, QString *error);
};
