/*
 * Reports every grid report failure by throwing an OmbError that carries the given number, source
 * and description.
 */
#include <ombGridReport/ombGridErrors.h>

#include <ombRuntime/OmbError.h>

namespace ombGridErrors {

void raise(long number, const QString &source, const QString &description)
{
    throw OmbError(number, source, description);
}

} // namespace ombGridErrors
