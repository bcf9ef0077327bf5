#include <ombGridReport/ombGridTarget.h>

ombGridTarget::~ombGridTarget() = default;
