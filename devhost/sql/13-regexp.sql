-- The host's regular expression functions, REGEXP_COUNT, REGEXP_INSTR,
-- REGEXP_SUBSTR, REGEXP_REPLACE and the REGEXP_LIKE predicate, with IBM's
-- arguments: (source, pattern, start, occurrence, ..., flags), the
-- occurrence of REGEXP_REPLACE 0 (every match) unless given, its replacement
-- '' unless given. PostgreSQL's functions of these names take other flags
-- and REGEXP_REPLACE of three arguments replaces the first match only: the
-- path finds these first. Each is PostgreSQL's regular expression machinery
-- given the host's flags and references to capture groups, as PostgreSQL
-- writes them.

-- The host's flags (IBM's: c case-sensitive, the default; i case-insensitive,
-- the last of c and i deciding; m multi-line, ^ and $ at each line's start and
-- end; n or s, a period matching a line end too; x blanks and comments in the
-- pattern ignored) as PostgreSQL's: its p (a period and a bracket expression
-- never match a line end, ^ and $ only at the string's ends) for neither m
-- nor s, n for m alone, s for s alone, w for both. Another character is
-- SQL0171.
CREATE FUNCTION sysibm.db2_regexp_flags(flags text, fn text, argument integer) RETURNS text
  LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  c text;
  sensitive boolean := true;
  lines boolean := false;
  dotall boolean := false;
  spaced boolean := false;
BEGIN
  -- In the caller's path: PostgreSQL's functions by their schema.
  FOREACH c IN ARRAY pg_catalog.regexp_split_to_array(coalesce(flags, ''), '') LOOP
    CASE c
      WHEN 'c' THEN sensitive := true;
      WHEN 'i' THEN sensitive := false;
      WHEN 'm' THEN lines := true;
      WHEN 'n', 's' THEN dotall := true;
      WHEN 'x' THEN spaced := true;
      ELSE
        RAISE EXCEPTION USING ERRCODE = '42815',
          MESSAGE = pg_catalog.format('SQL0171 Argument %s of function %s not valid.', argument, fn);
    END CASE;
  END LOOP;
  RETURN CASE WHEN sensitive THEN 'c' ELSE 'i' END
      OPERATOR(pg_catalog.||) CASE WHEN lines AND dotall THEN 'w' WHEN lines THEN 'n' WHEN dotall THEN 's' ELSE 'p' END
      OPERATOR(pg_catalog.||) CASE WHEN spaced THEN 'x' ELSE '' END;
END $$;

-- A replacement's references to capture groups as the host writes them, $n
-- or \n (n 0 to 9, 0 the whole match), with \$ a dollar sign and \\ a
-- backslash, as PostgreSQL's: \n, \& the whole match, \\ a backslash.
CREATE FUNCTION sysibm.db2_regexp_replacement(r text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
  out text := '';
  i integer := 1;
  c text;
  d text;
BEGIN
  -- In the caller's path: PostgreSQL's functions and operators by their schema.
  WHILE i <= pg_catalog.length(r) LOOP
    c := pg_catalog.substr(r, i, 1);
    d := pg_catalog.substr(r, i + 1, 1);
    IF c IN ('$', '\') AND d OPERATOR(pg_catalog.~) '^[0-9]$' THEN
      out := out OPERATOR(pg_catalog.||) CASE WHEN d = '0' THEN '\&' ELSE '\' OPERATOR(pg_catalog.||) d END;
      i := i + 2;
    ELSIF c = '\' AND d = '$' THEN
      out := out OPERATOR(pg_catalog.||) '$';
      i := i + 2;
    ELSIF c = '\' AND d = '\' THEN
      out := out OPERATOR(pg_catalog.||) '\\';
      i := i + 2;
    ELSIF c = '\' THEN
      out := out OPERATOR(pg_catalog.||) '\\';
      i := i + 1;
    ELSE
      out := out OPERATOR(pg_catalog.||) c;
      i := i + 1;
    END IF;
  END LOOP;
  RETURN out;
END $$;

-- A start below 1 or an occurrence below the least the function takes is SQL0138.
CREATE FUNCTION sysibm.db2_regexp_checked(fn text, start integer, occurrence integer, lowest integer) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN start < 1 THEN sysibm.db2_argument_error(fn, 3, start::text) IS NULL
                WHEN occurrence < lowest THEN sysibm.db2_argument_error(fn, 4, occurrence::text) IS NULL
                ELSE true END $$;

CREATE FUNCTION sysibm.regexp_count(s text, p text, start integer, flags text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN sysibm.db2_regexp_checked('REGEXP_COUNT', start, 1, 1)
                THEN regexp_count(s, p, start, sysibm.db2_regexp_flags(flags, 'REGEXP_COUNT', 4)) END $$;
CREATE FUNCTION sysibm.regexp_count(s text, p text, start integer) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_count(s, p, start, 'c') $$;
CREATE FUNCTION sysibm.regexp_count(s text, p text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_count(s, p, 1, 'c') $$;

-- REGEXP_INSTR's return option: 0 the match's first character, 1 the one after it.
CREATE FUNCTION sysibm.regexp_instr(s text, p text, start integer, occurrence integer, after integer, flags text,
                                    grp integer) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN after NOT IN (0, 1) THEN sysibm.db2_argument_error('REGEXP_INSTR', 5, after::text)::integer
                WHEN sysibm.db2_regexp_checked('REGEXP_INSTR', start, occurrence, 1)
                THEN regexp_instr(s, p, start, occurrence, after, sysibm.db2_regexp_flags(flags, 'REGEXP_INSTR', 6),
                                  grp) END $$;
CREATE FUNCTION sysibm.regexp_instr(s text, p text, start integer, occurrence integer, after integer,
                                    flags text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_instr(s, p, start, occurrence, after, flags, 0) $$;
CREATE FUNCTION sysibm.regexp_instr(s text, p text, start integer, occurrence integer, after integer) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_instr(s, p, start, occurrence, after, 'c', 0) $$;
CREATE FUNCTION sysibm.regexp_instr(s text, p text, start integer, occurrence integer) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_instr(s, p, start, occurrence, 0, 'c', 0) $$;
CREATE FUNCTION sysibm.regexp_instr(s text, p text, start integer) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_instr(s, p, start, 1, 0, 'c', 0) $$;
CREATE FUNCTION sysibm.regexp_instr(s text, p text) RETURNS integer
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_instr(s, p, 1, 1, 0, 'c', 0) $$;

CREATE FUNCTION sysibm.regexp_substr(s text, p text, start integer, occurrence integer, flags text,
                                     grp integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN sysibm.db2_regexp_checked('REGEXP_SUBSTR', start, occurrence, 1)
                THEN regexp_substr(s, p, start, occurrence, sysibm.db2_regexp_flags(flags, 'REGEXP_SUBSTR', 5), grp)
           END $$;
CREATE FUNCTION sysibm.regexp_substr(s text, p text, start integer, occurrence integer, flags text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_substr(s, p, start, occurrence, flags, 0) $$;
CREATE FUNCTION sysibm.regexp_substr(s text, p text, start integer, occurrence integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_substr(s, p, start, occurrence, 'c', 0) $$;
CREATE FUNCTION sysibm.regexp_substr(s text, p text, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_substr(s, p, start, 1, 'c', 0) $$;
CREATE FUNCTION sysibm.regexp_substr(s text, p text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_substr(s, p, 1, 1, 'c', 0) $$;

-- REGEXP_REPLACE's occurrence 0 is every match from start on.
CREATE FUNCTION sysibm.regexp_replace(s text, p text, r text, start integer, occurrence integer,
                                      flags text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN sysibm.db2_regexp_checked('REGEXP_REPLACE', start, occurrence, 0)
                THEN regexp_replace(s, p, sysibm.db2_regexp_replacement(r), start, occurrence,
                                    sysibm.db2_regexp_flags(flags, 'REGEXP_REPLACE', 6)) END $$;
CREATE FUNCTION sysibm.regexp_replace(s text, p text, r text, start integer, occurrence integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_replace(s, p, r, start, occurrence, 'c') $$;
CREATE FUNCTION sysibm.regexp_replace(s text, p text, r text, start integer) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_replace(s, p, r, start, 0, 'c') $$;
-- The fourth argument is the start, a string the number it writes (the host
-- casts it to an INTEGER), never PostgreSQL's flags.
CREATE FUNCTION sysibm.regexp_replace(s text, p text, r text, start text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_replace(s, p, r, start::integer, 0, 'c') $$;
CREATE FUNCTION sysibm.regexp_replace(s text, p text, r text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_replace(s, p, r, 1, 0, 'c') $$;
CREATE FUNCTION sysibm.regexp_replace(s text, p text) RETURNS text
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_replace(s, p, '', 1, 0, 'c') $$;

-- REGEXP_LIKE(source, pattern [, start] [, flags]): whether the pattern
-- matches from start on.
CREATE FUNCTION sysibm.regexp_like(s text, p text, start integer, flags text) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN sysibm.db2_regexp_checked('REGEXP_LIKE', start, 1, 1)
                THEN regexp_like(substr(s, start), p, sysibm.db2_regexp_flags(flags, 'REGEXP_LIKE', 4)) END $$;
CREATE FUNCTION sysibm.regexp_like(s text, p text, start integer) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_like(s, p, start, 'c') $$;
CREATE FUNCTION sysibm.regexp_like(s text, p text, flags text) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_like(s, p, 1, flags) $$;
CREATE FUNCTION sysibm.regexp_like(s text, p text) RETURNS boolean
  LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT sysibm.regexp_like(s, p, 1, 'c') $$;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA sysibm TO PUBLIC;
