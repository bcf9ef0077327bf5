/*
 * Turns a query wizard error into a thrown OmbError carrying its number, source and text.
 */
#include <ombQueryWizard/ombQWErrors.h>

#include <ombRuntime/OmbError.h>

void ombQWErrors::raise(long number, const QString &source, const QString &description)
{
    throw OmbError(number, source, description);
}
