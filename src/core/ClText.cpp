/*
 * Wraps a CL command in an SQL CALL of the host command processor, with the command quoted as a
 * literal and its length passed beside it.
 */
#include <ombRuntime/ClText.h>

#include <ombRuntime/SqlText.h>
#include <ombRuntime/TextPad.h>

QString MakeQcmdexcCall(QString &command, const QString &catalogSeparator)
{
    const int length = int(command.size());
    const QString call = QStringLiteral("call qsys") + catalogSeparator + QStringLiteral("qcmdexc(")
        + omb::sqlLiteral(command) + QStringLiteral(",") + PadLeft(QString::number(length), 10, QStringLiteral("0"))
        + QStringLiteral(".00000)");
    // The caller's command is overwritten with the call text as well as returned.
    command = call;
    return call;
}
