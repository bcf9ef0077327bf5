#pragma once

#include <QString>

// Which REFERENCING names a trigger of the given timing, event, granularity and
// mode may declare.
struct TriggerReferencing
{
    bool oldRow = false;
    bool newRow = false;
    bool oldTable = false;
    bool newTable = false;

    static TriggerReferencing allowed(
        const QString &timing, const QString &event, const QString &forEach, const QString &mode);
    bool operator==(const TriggerReferencing &) const = default;
};
