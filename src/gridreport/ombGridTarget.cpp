#include "ombGridTarget.h"

ombGridTarget::~ombGridTarget() = default;
