/*
 * Whether the code being analysed or run reads the host's names first
 * (host_path.h): the result types of db2_types.c are given only to such
 * statements, and the string assignment of db2_fit.c keeps a CHAR's blanks
 * only for them, so that the stand-in's own code, which names pg_catalog first
 * on its path, keeps PostgreSQL's rules.
 */
#include "postgres.h"

#include "catalog/namespace.h"
#include "catalog/pg_namespace.h"
#include "utils/memutils.h"

#include "host_path.h"

static Oid sysibm_namespace = InvalidOid;

bool db2_host_path(void)
{
    Oid path[64];
    int n, i;

    if (!OidIsValid(sysibm_namespace))
        sysibm_namespace = get_namespace_oid("sysibm", true);
    if (!OidIsValid(sysibm_namespace))
        return false;
    n = fetch_search_path_array(path, lengthof(path));
    for (i = 0; i < n && i < (int) lengthof(path); i++) {
        if (path[i] == sysibm_namespace)
            return true;
        if (path[i] == PG_CATALOG_NAMESPACE)
            return false;
    }
    return false;
}

bool db2_host_path_now(void)
{
    static char *path_read = NULL;
    static bool answer = false;
    const char *path = namespace_search_path ? namespace_search_path : "";

    if (path_read != NULL && strcmp(path_read, path) == 0)
        return answer;
    answer = db2_host_path();
    if (path_read != NULL)
        pfree(path_read);
    path_read = MemoryContextStrdup(TopMemoryContext, path);
    return answer;
}
