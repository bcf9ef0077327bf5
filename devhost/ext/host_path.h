/*
 * Whether the code being analysed or run reads the host's names first: the
 * path names SYSIBM before pg_catalog, as every user's statement, view and
 * routine does; the stand-in's own code names pg_catalog first and keeps
 * PostgreSQL's rules (host_path.c).
 */
#ifndef OMBRIX_HOST_PATH_H
#define OMBRIX_HOST_PATH_H

#include "postgres.h"

/* The path as it is now, read through PostgreSQL's search path. */
extern bool db2_host_path(void);

/*
 * The same for a value's conversion, which runs once a row: the answer kept
 * for the path's text (the setting search_path), read again only when it
 * changes.
 */
extern bool db2_host_path_now(void);

#endif
