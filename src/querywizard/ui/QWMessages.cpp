#include "QWMessages.h"

#include <ombRuntime/UserPrompt.h>

#include <QCoreApplication>

void QWMessages::tell(const QString &text, const QString &title)
{
    UserPrompt::current().ask({ .text = text, .title = title.isEmpty() ? QCoreApplication::applicationName() : title });
}

void QWMessages::loadFailed(const QString &description)
{
    tell(QStringLiteral("Your query did not prepare and returned the following error: ") + description);
}
