#include <ombODBC400/OdbcLibrary.h>

const OdbcLibraryIdentity &ombODBC400Identity()
{
    // The original file name keeps the name the library's clients know it by.
    static const OdbcLibraryIdentity identity { "3.02.0010", "3.02.0010", "Ombrix ODBC400 Interface",
        "Ombrix ODBC400 Interface", "Ombrix ODBC AS/400 Interface", "ombODBC400", "ombODBC400.dll" };
    return identity;
}
