/*
 * Checks and normalizes names typed by the user, leaving the host's rules to isHostSystemName.
 */
#include "HostNames.h"

#include <ombRuntime/ClText.h>

bool HostNames::isSystemName(const QString &name)
{
    return isHostSystemName(name);
}

QString HostNames::checked(const QString &typed, const QString &what, QString *error)
{
    // Blanks are dropped before the check, so " mylib " comes back as "MYLIB".
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
        // error is optional; when it is null, only the empty result reports the failure.
        if (error)
            *error = QStringLiteral("%1 name is missing.").arg(what);
        return {};
    }
    if (!isSystemName(name)) {
        if (error)
            *error = QStringLiteral("%1 name \"%2\" is not a valid name on the host: at most 10 characters, "
                                    "starting with a letter, $, # or @, followed by letters, digits, $, #, @ or _.")
                         .arg(what, name);
        return {};
    }
    return name.toUpper();
}
