#pragma once
#include <ombODBC400/OdbcExport.h>

// The library's identity, as its version resource gives it.
struct OdbcLibraryIdentity
{
    const char *fileVersion;
    const char *productVersion;
    const char *fileDescription;
    const char *productName;
    const char *comments;
    const char *internalName;
    const char *originalFilename;
};

OMB_ODBC_EXPORT const OdbcLibraryIdentity &ombODBC400Identity();
