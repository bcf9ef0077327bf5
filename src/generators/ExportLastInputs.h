#pragma once
#include <QString>

// What the last press of "&Export" was given, offered by every export wizard
// opened later in the same program run; never saved in the settings store.
struct ExportLastInputs
{
    int typeIndex = 0;
    QString tableName {};
    QString targetPath {};
    bool utf8ByteOrderMark = false;
    bool formulaGuard = false;

    static ExportLastInputs &instance();
};
