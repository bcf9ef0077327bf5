#pragma once

#define OMB_QUERYWIZARD_EXPORT __attribute__((visibility("default")))

// Library identity, so that callers can check which build they loaded.
extern "C" OMB_QUERYWIZARD_EXPORT const char *ombQueryWizardVersion();
