#include "HostNames.h"

namespace {

bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('$') || c == QLatin1Char('#')
        || c == QLatin1Char('@');
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

} // namespace

bool HostNames::isSystemName(const QString &name)
{
    // Measured after folding: some letters grow when folded (ß -> SS), and the
    // folded text is what the host receives.
    const QString upper = name.toUpper();
    if (upper.isEmpty() || upper.size() > 10)
        return false;
    if (!isNameStart(upper.at(0)))
        return false;
    for (QChar c : upper) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

QString HostNames::checked(const QString &typed, const QString &what, QString *error)
{
    const QString name = typed.trimmed();
    if (name.isEmpty()) {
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
