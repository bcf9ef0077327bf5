/*
 * Builds the Yes/No question asked before a procedure is called: the caller's reason, a fixed
 * warning that procedures may change data, the trimmed statement and "Call it now?", with No as
 * both default and Escape answer.
 */
#include "ProcedureCallConsent.h"

#include <ombRuntime/UserPrompt.h>

namespace {

// A statement of many lines would push the box's buttons off the screen.
constexpr qsizetype ShownStatementChars = 400;

} // namespace

bool ProcedureCallConsent::allowCall(const QString &statement, const QString &why)
{
    QString shown = statement.trimmed();
    // A 1000-character statement shows its first 400 characters and "...", so 403 in all.
    if (shown.size() > ShownStatementChars)
        shown = shown.left(ShownStatementChars) + QStringLiteral("...");
    const UserPrompt::Answer answer = UserPrompt::current().ask(
        { .text = why + QStringLiteral(" A procedure may change data each time it runs.\n\n") + shown
                + QStringLiteral("\n\nCall it now?"),
            .title = QStringLiteral("Call Procedure"),
            .buttons = UserPrompt::Yes | UserPrompt::No,
            .icon = UserPrompt::Icon::Question,
            .defaultButton = UserPrompt::No,
            .escapeButton = UserPrompt::No });
    // Any answer but Yes, Escape included, refuses the call.
    return answer == UserPrompt::Yes;
}
