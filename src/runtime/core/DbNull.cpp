#include <ombRuntime/DbNull.h>

namespace omb {

QVariant dbNull()
{
    return QVariant::fromValue(nullptr);
}

bool isDbNull(const QVariant &value)
{
    return value.typeId() == QMetaType::Nullptr;
}

bool isEmptyValue(const QVariant &value)
{
    return !value.isValid();
}

} // namespace omb
