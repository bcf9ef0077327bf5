-- The built-ins of the host's list (10-builtins.sql) that an object's
-- expression may call beside those 97-object-reach.sql draws from pg_proc:
-- each computes from its arguments alone, or only draws a value as
-- PostgreSQL's random and gen_random_uuid do, which that list takes.
INSERT INTO qsys.object_callable VALUES
  ('sysibm.rand()'), ('sysibm.random()'), ('sysibm.generate_uuid()'), ('sysibm.generate_uuid_binary()'),
  ('qsys2.delimit_name(text)');
