#include <ombRuntime/ClText.h>

#include <ombRuntime/SqlText.h>
#include <ombRuntime/TextPad.h>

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

bool isHostSystemName(const QString &name)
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

QString MakeQcmdexcCall(QString &command, const QString &catalogSeparator)
{
    const int length = int(command.size());
    const QString call = QStringLiteral("call qsys") + catalogSeparator + QStringLiteral("qcmdexc(")
        + omb::sqlLiteral(command) + QStringLiteral(",") + PadLeft(QString::number(length), 10, QStringLiteral("0"))
        + QStringLiteral(".00000)");
    command = call;
    return call;
}
