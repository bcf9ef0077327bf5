#pragma once
/* The primitive library: stateless C exports. */
#ifdef __cplusplus
extern "C" {
#endif
#define VECBOX_API __attribute__((visibility("default")))
VECBOX_API int vecboxVersion(void);
#ifdef __cplusplus
}
#endif
