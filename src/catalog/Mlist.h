#pragma once
#include <QString>

// One member of a host file, as the member list of DSPFD gives it. The source
// file classes keep their members in the same record.
class Mlist
{
public:
    QString Name;
    // Month/day/four-digit year and hours:minutes:seconds of the last change.
    QString LastChange;
    QString Description;
};
