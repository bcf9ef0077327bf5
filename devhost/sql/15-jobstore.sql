-- Storage of the host jobs' state. A job is a PostgreSQL backend: its QTEMP
-- file list and source members, overrides, attributes and job log are rows keyed by the backend pid
-- (job 0 holds what belongs to no job, like the members of source files in
-- user libraries). Rows of ended jobs are purged when a new job starts.

CREATE TABLE qsysjob.jobs (
  job integer PRIMARY KEY,
  started timestamptz NOT NULL,
  jobname char(10) NOT NULL,
  jobuser char(10) NOT NULL,
  jobnumber char(6) NOT NULL,
  -- The login role: job user names are cut to ten characters, and two roles may
  -- share the first ten.
  jobrole name NOT NULL DEFAULT session_user);

-- Source physical files (job 0: user libraries; a pid: that job's QTEMP).
CREATE TABLE qsysjob.srcpf (
  job integer NOT NULL DEFAULT 0,
  lib varchar(128) NOT NULL,
  file varchar(128) NOT NULL,
  rcdlen integer NOT NULL DEFAULT 92,
  text varchar(50),
  created timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp),
  PRIMARY KEY (job, lib, file));

CREATE TABLE qsysjob.members (
  job integer NOT NULL DEFAULT 0,
  lib varchar(128) NOT NULL,
  file varchar(128) NOT NULL,
  mbr varchar(10) NOT NULL,
  text varchar(50),
  srctype varchar(10),
  -- When the member was added and its records last changed, to the second:
  -- cut, not rounded, so that a member never looks younger than it is.
  created timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp),
  changed timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp),
  seq bigserial,
  PRIMARY KEY (job, lib, file, mbr));

CREATE TABLE qsysjob.srcdata (
  job integer NOT NULL DEFAULT 0,
  lib varchar(128) NOT NULL,
  file varchar(128) NOT NULL,
  mbr varchar(10) NOT NULL,
  srcseq numeric(6, 2) NOT NULL,
  srcdat numeric(6, 0) NOT NULL DEFAULT 0,
  srcdta text NOT NULL DEFAULT '');
CREATE INDEX srcdata_mbr ON qsysjob.srcdata (job, lib, file, mbr, srcseq);

CREATE TABLE qsysjob.overrides (
  job integer NOT NULL,
  file varchar(10) NOT NULL,
  tolib varchar(128) NOT NULL,
  tofile varchar(128) NOT NULL,
  mbr varchar(10),
  PRIMARY KEY (job, file));

-- Files of each job's QTEMP and the record format each one has.
CREATE TABLE qsysjob.qtemp_files (
  job integer NOT NULL,
  name varchar(10) NOT NULL,
  fmt varchar(20) NOT NULL,
  created timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp),
  PRIMARY KEY (job, name));

-- Job attributes set by CHGJOB, CHGQRYA, STRDBG/ENDDBG.
CREATE TABLE qsysjob.jobattr (
  job integer NOT NULL,
  attr varchar(30) NOT NULL,
  value varchar(100),
  PRIMARY KEY (job, attr));

CREATE TABLE qsysjob.joblog (
  job integer NOT NULL,
  msgkey bigserial PRIMARY KEY,
  msgid char(7) NOT NULL,
  msgtype varchar(10) NOT NULL,     -- *COMP, *DIAG, *ESCAPE, *INFO, *RQS
  msgsev integer NOT NULL DEFAULT 0,
  msgfilen char(10) NOT NULL DEFAULT 'QCPFMSG',
  msgfilel char(10) NOT NULL DEFAULT '*LIBL',
  msgtext text NOT NULL,
  msghelp text,
  msgdata text,
  sent timestamp NOT NULL DEFAULT localtimestamp(0));
-- A host's message keys run past five digits once its job logs have been busy a while.
ALTER SEQUENCE qsysjob.joblog_msgkey_seq RESTART WITH 100000;
CREATE INDEX joblog_job ON qsysjob.joblog (job, msgkey);

-- Query definitions (*QRYDFN) and their Query Manager source.
CREATE TABLE qsysjob.qrydfn (
  lib varchar(10) NOT NULL,
  name varchar(10) NOT NULL,
  text varchar(50),
  owner varchar(10) NOT NULL DEFAULT 'QPGMR',
  creator varchar(10) NOT NULL DEFAULT 'QPGMR',
  created timestamp NOT NULL DEFAULT localtimestamp(0),
  changed timestamp NOT NULL DEFAULT localtimestamp(0),
  lastused timestamp,
  daysused integer NOT NULL DEFAULT 0,
  qmsource text[] NOT NULL,
  formsource text[] NOT NULL DEFAULT ARRAY['H QM4 05 F 01 E V W E R 01 03'],
  PRIMARY KEY (lib, name));

-- Outfile record formats. A job's QTEMP outfile is its temporary table made
-- LIKE its format (pg_temp.qt_<name>) under its temporary view <name>.
CREATE TABLE qsysjob.f_mbrlist (      -- DSPFD TYPE(*MBRLIST), format QWHFDML
  job integer NOT NULL DEFAULT pg_backend_pid(),
  mlfile char(10), mllib char(10), mlfila char(4), mlname char(10), mlseu2 char(10),
  mlmtxt char(50), mlnrcd numeric(10, 0), mlsize numeric(15, 0),
  mlccen char(1), mlcdat char(6), mlctim char(6), mlchgc char(1), mlchgd char(6), mlchgt char(6));
CREATE TABLE qsysjob.f_mbrinfo (      -- DSPFD TYPE(*MBR), format QWHFDMBR
  job integer NOT NULL DEFAULT pg_backend_pid(),
  mbfile char(10), mblib char(10), mbfatr char(4), mbname char(10), mbmtxt char(50),
  mbnrcd numeric(10, 0), mbndtr numeric(10, 0), mbbor numeric(10, 0),
  mbisz2 numeric(15, 0), mbdsz2 numeric(15, 0), mbisun char(1), mbselo char(1), mbjoin char(1),
  mbjrnl char(1), mbuev1 numeric(10, 0), mbukv1 numeric(10, 0), mbukv2 numeric(10, 0),
  mbukv3 numeric(10, 0), mbukv4 numeric(10, 0), mbiovf numeric(10, 0));
CREATE TABLE qsysjob.f_phy (          -- DSPFD TYPE(*ATR) FILEATR(*PF), format QWHFDPHY
  job integer NOT NULL DEFAULT pg_backend_pid(),
  phfile char(10), phlib char(10), phftyp char(1), phfila char(4), phfatr char(3), phdtat char(1),
  phtxt char(50), phasp char(2), phicap char(1), phjrnl char(1), phjrlb char(10), phjrnm char(10),
  phruse char(1), phlvlc char(13), phfrcr numeric(5, 0), phcont char(1), phnocs char(1), phnotr char(1),
  phdstf char(1), phinid char(1), phlgid char(1), phrecv char(1), phjrim char(1),
  phjrsc char(1), phjrsd char(6), phjrst char(6), phalrd char(1), phalwt char(1), phalup char(1),
  phaldt char(1), phallo char(1), phunit char(1), phdltp char(1), phcsid numeric(5, 0),
  phmxrl numeric(5, 0), phjrom char(1), phaccp char(1), phsqlt char(1), phmaxm numeric(5, 0),
  phwait numeric(5, 0), phwatr numeric(5, 0), phnofm numeric(5, 0), phfccn char(1), phfcdt char(6),
  phfctm char(6), phfls char(1), phnomb numeric(5, 0), phnrcd numeric(10, 0));
CREATE TABLE qsysjob.f_dbr (          -- DSPDBR, format QWHDRDBR
  job integer NOT NULL DEFAULT pg_backend_pid(),
  whrfi char(10), whrli char(10), whrmb char(10), whrtyp char(1), whrrd char(10),
  whdtm char(13), whno numeric(5, 0), whtype char(1), whrefi char(10), wheli char(10),
  whreli char(10), whremb char(10), whsysn char(8));
CREATE TABLE qsysjob.f_joblog (       -- DSPJOBLOG, format QMHPFT
  job integer NOT NULL DEFAULT pg_backend_pid(),
  qmhjob char(26), qmhmid char(7), qmhtyp char(10), qmhsev numeric(2, 0), qmhdat char(7),
  qmhtim char(6), qmhmf char(10), qmhmfl char(10), qmhmsg text, qmhkey numeric(10, 0));
CREATE TABLE qsysjob.f_objd (         -- DSPOBJD, format QLIDOBJD
  job integer NOT NULL DEFAULT pg_backend_pid(),
  odlbnm char(10), odobnm char(10), odobtp char(8), odobat char(10), odobtx char(50),
  odobow char(10), odcrtu char(10), oducnt numeric(5, 0),
  odccen char(1), odcdat char(6), odctim char(6), odlcen char(1), odldat char(6), odltim char(6),
  oducen char(1), odudat char(6), odobsz numeric(10, 0));
CREATE TABLE qsysjob.f_qaqqini (      -- query options file
  job integer NOT NULL DEFAULT pg_backend_pid(),
  qqparm char(256), qqval char(256), qqtext varchar(1000));

GRANT USAGE ON SCHEMA qsysjob TO :"users";
GRANT SELECT ON ALL TABLES IN SCHEMA qsysjob TO :"users";
