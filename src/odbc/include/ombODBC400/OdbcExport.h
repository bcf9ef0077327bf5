#pragma once

// What carries this mark is libombODBC400's interface: the classes odbcenv,
// odbccon and odbcstmt, the values they hand out (VariantMatrix, VbErrorValue)
// and the procedures of odbcmodules. Everything else, ombodbc::detail and the
// libraries linked in statically, stays hidden.
#define OMB_ODBC_EXPORT __attribute__((visibility("default")))
