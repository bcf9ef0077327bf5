-- CATDEMO: what the catalog model's tests read, beside DEMOLIB (whose objects
-- other tests count): a key chain of three tables with a two-column foreign
-- key, two foreign keys of one name on two tables, a table with two indexes and
-- a logical file, a long-named file with members, and a source file with
-- three members.

CREATE SCHEMA catdemo AUTHORIZATION :"role";
SET ROLE :"role";

CREATE TABLE catdemo.warehouse (
  wh_no integer PRIMARY KEY,
  wh_name varchar(30) NOT NULL);
COMMENT ON TABLE catdemo.warehouse IS 'Warehouses';
COMMENT ON COLUMN catdemo.warehouse.wh_name IS 'Warehouse name';
SELECT qsys.label_on('COLUMN', 'catdemo', 'warehouse', 'wh_name', 'T', NULL, 'Warehouse name');

CREATE TABLE catdemo.bin (
  wh_no integer NOT NULL,
  bin_no smallint NOT NULL,
  aisle char(3),
  PRIMARY KEY (wh_no, bin_no),
  CONSTRAINT fk_wh FOREIGN KEY (wh_no) REFERENCES catdemo.warehouse (wh_no));
COMMENT ON TABLE catdemo.bin IS 'Storage bins';

CREATE TABLE catdemo.stock (
  stock_no integer PRIMARY KEY,
  item char(8) NOT NULL,
  wh_no integer NOT NULL,
  bin_no smallint NOT NULL,
  qty integer NOT NULL DEFAULT 0,
  CONSTRAINT fk_bin FOREIGN KEY (wh_no, bin_no) REFERENCES catdemo.bin (wh_no, bin_no) ON DELETE CASCADE);
COMMENT ON TABLE catdemo.stock IS 'Stock by bin';

-- A second table whose foreign key has the same name as the bin's.
CREATE TABLE catdemo.transfer (
  xfer_no integer PRIMARY KEY,
  wh_no integer NOT NULL,
  CONSTRAINT fk_wh FOREIGN KEY (wh_no) REFERENCES catdemo.warehouse (wh_no));

-- Two indexes and a logical file over one table.
CREATE TABLE catdemo.shipment (
  ship_no integer PRIMARY KEY,
  carrier char(4) NOT NULL,
  shipped date NOT NULL,
  weight numeric(7, 2));
COMMENT ON TABLE catdemo.shipment IS 'Shipments';
CREATE INDEX shipbydate ON catdemo.shipment (shipped DESC);
CREATE UNIQUE INDEX shipbycarr ON catdemo.shipment (carrier, ship_no);
CREATE INDEX shipbywgt ON catdemo.shipment (weight, carrier);
COMMENT ON INDEX catdemo.shipbywgt IS 'Shipments by weight';

-- A file whose SQL name is longer than a system name.
CREATE TABLE catdemo.shipment_history (
  ship_no integer NOT NULL,
  event_at timestamp NOT NULL,
  note varchar(60));

INSERT INTO catdemo.warehouse VALUES (1, 'North'), (2, 'South');
INSERT INTO catdemo.bin VALUES (1, 1, 'A01'), (1, 2, 'A02'), (2, 1, 'B01');
INSERT INTO catdemo.stock VALUES (10, 'P100', 1, 1, 5), (11, 'P200', 1, 2, 7), (12, 'P100', 2, 1, 1);
INSERT INTO catdemo.transfer VALUES (1, 2);
INSERT INTO catdemo.shipment VALUES
  (1, 'UPS', '2024-01-02', 10.5), (2, 'UPS', '2024-01-03', 3.0), (3, 'DHL', '2024-01-03', 10.5),
  (4, 'DHL', '2024-01-04', 7.25), (5, 'FDX', '2024-01-05', 3.0);
INSERT INTO catdemo.shipment_history VALUES (1, '2024-01-02 08:00', 'picked'), (1, '2024-01-02 17:00', 'shipped');

RESET ROLE;

INSERT INTO qsys.dds_files VALUES ('CATDEMO', 'SHIPBYWGT', 'LF');

SELECT qsys.create_srcpf('CATDEMO', 'QDDSSRC', 92, 'DDS source');
SELECT qsys.add_member('CATDEMO', 'QDDSSRC', 'WAREHOUSE', 'Warehouse file', 'PF',
  ARRAY['     A          R WHREC', '     A            WHNO           9P 0']);
SELECT qsys.add_member('CATDEMO', 'QDDSSRC', 'BIN', 'Bin file', 'PF', ARRAY['     A          R BINREC']);
SELECT qsys.add_member('CATDEMO', 'QDDSSRC', 'SHIPBYWGT', 'Shipments by weight', 'LF',
  ARRAY['     A          R SHIPREC                   PFILE(SHIPMENT)']);
ALTER VIEW catdemo.qddssrc OWNER TO :"role";
