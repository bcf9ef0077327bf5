-- DEMOLIB: a demo library with something of every kind the program shows.

CREATE SCHEMA demolib AUTHORIZATION :"role";
SET ROLE :"role";

CREATE TABLE demolib.customer (
  cust_no integer PRIMARY KEY,
  cust_name varchar(40) NOT NULL,
  city char(20),
  country char(2) NOT NULL DEFAULT 'US',
  credit_limit numeric(11, 2) NOT NULL DEFAULT 0,
  created date NOT NULL DEFAULT current_date);
COMMENT ON TABLE demolib.customer IS 'Customer master';
COMMENT ON COLUMN demolib.customer.cust_no IS 'Customer number';
COMMENT ON COLUMN demolib.customer.cust_name IS 'Customer name';
COMMENT ON COLUMN demolib.customer.credit_limit IS 'Credit limit';
-- The columns' texts, as LABEL ON COLUMN ... TEXT IS gives them on the host.
SELECT qsys.label_on('COLUMN', 'demolib', 'customer', c, 'T', NULL, t)
FROM (VALUES ('cust_no', 'Customer number'), ('cust_name', 'Customer name'), ('credit_limit', 'Credit limit')) v(c, t);

CREATE TABLE demolib.product (
  prod_no char(8) PRIMARY KEY,
  descr varchar(50) NOT NULL,
  price numeric(9, 2) NOT NULL);
COMMENT ON TABLE demolib.product IS 'Products';

CREATE TABLE demolib.orders (
  order_no integer PRIMARY KEY,
  cust_no integer NOT NULL REFERENCES demolib.customer (cust_no),
  order_date date NOT NULL,
  status char(1) NOT NULL DEFAULT 'O',
  total numeric(11, 2) NOT NULL DEFAULT 0);
COMMENT ON TABLE demolib.orders IS 'Order headers';

CREATE TABLE demolib.order_line (
  order_no integer NOT NULL REFERENCES demolib.orders (order_no) ON DELETE CASCADE,
  line_no smallint NOT NULL,
  prod_no char(8) NOT NULL REFERENCES demolib.product (prod_no),
  qty integer NOT NULL,
  amount numeric(11, 2) NOT NULL,
  PRIMARY KEY (order_no, line_no));
COMMENT ON TABLE demolib.order_line IS 'Order lines';

-- A physical file described with DDS (not an SQL table) with a long-named twin.
CREATE TABLE demolib.custmast (
  cmcust numeric(7, 0) NOT NULL,
  cmname char(30) NOT NULL,
  cmaddr char(30),
  cmbal numeric(11, 2) NOT NULL DEFAULT 0,
  PRIMARY KEY (cmcust));
COMMENT ON TABLE demolib.custmast IS 'Customer master (DDS)';
CREATE TABLE demolib.customer_statistics (
  cust_no integer NOT NULL,
  period_year smallint NOT NULL,
  order_count integer NOT NULL DEFAULT 0,
  revenue double precision);

-- Logical file (keyed by name) and SQL indexes.
CREATE INDEX custbyname ON demolib.customer (cust_name);
COMMENT ON INDEX demolib.custbyname IS 'Customers by name';
CREATE INDEX ordbydate ON demolib.orders (order_date DESC, cust_no);
CREATE UNIQUE INDEX cmbyname ON demolib.custmast (cmname, cmcust);

CREATE VIEW demolib.cust_orders AS
  SELECT c.cust_no, c.cust_name, o.order_no, o.order_date, o.total
  FROM demolib.customer c JOIN demolib.orders o ON o.cust_no = c.cust_no;
COMMENT ON VIEW demolib.cust_orders IS 'Orders with customer names';

CREATE PROCEDURE demolib.cust_summary(IN p_cust integer, OUT p_count integer, INOUT p_factor numeric)
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
BEGIN
  SELECT count(*) INTO p_count FROM demolib.orders WHERE cust_no = p_cust;
  p_factor := coalesce(p_factor, 1) * 2;
END $$;
COMMENT ON PROCEDURE demolib.cust_summary IS 'Order count of a customer';

CREATE FUNCTION demolib.order_total(p_order integer) RETURNS numeric
LANGUAGE sql STABLE AS $$ SELECT coalesce(sum(amount), 0) FROM demolib.order_line WHERE order_no = p_order $$;
COMMENT ON FUNCTION demolib.order_total IS 'Sum of the lines of an order';

-- A trigger program is named after its trigger, as the host names the program it
-- creates for an SQL trigger.
CREATE FUNCTION demolib.linetotal() RETURNS trigger
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
BEGIN
  UPDATE demolib.orders SET total = demolib.order_total(NEW.order_no) WHERE order_no = NEW.order_no;
  RETURN NEW;
END $$;
CREATE TRIGGER linetotal AFTER INSERT ON demolib.order_line
  FOR EACH ROW EXECUTE FUNCTION demolib.linetotal();
CREATE FUNCTION demolib.lineqty() RETURNS trigger
LANGUAGE plpgsql AS $$
#variable_conflict use_variable
BEGIN
  IF NEW.qty <= 0 THEN
    RAISE EXCEPTION 'Quantity must be positive';
  END IF;
  RETURN NEW;
END $$;
CREATE TRIGGER lineqty BEFORE UPDATE OF qty, amount ON demolib.order_line
  FOR EACH ROW EXECUTE FUNCTION demolib.lineqty();

INSERT INTO demolib.customer (cust_no, cust_name, city, country, credit_limit, created) VALUES
  (1, 'Acme Tools', 'Springfield', 'US', 5000, '2020-01-15'),
  (2, 'Bergmann GmbH', 'Hamburg', 'DE', 12000, '2021-03-02'),
  (3, 'Corvo Srl', 'Milano', 'IT', 800, '2022-07-21'),
  (4, 'Dupont SA', 'Lyon', 'FR', 0, '2023-11-30');
INSERT INTO demolib.product VALUES
  ('P100', 'Hammer', 12.50), ('P200', 'Wrench set', 39.90), ('P300', 'Drill', 89.00);
INSERT INTO demolib.orders (order_no, cust_no, order_date, status) VALUES
  (1001, 1, '2024-01-10', 'C'), (1002, 1, '2024-02-11', 'O'), (1003, 2, '2024-02-12', 'O');
INSERT INTO demolib.order_line VALUES
  (1001, 1, 'P100', 2, 25.00), (1001, 2, 'P200', 1, 39.90),
  (1002, 1, 'P300', 1, 89.00), (1003, 1, 'P100', 10, 125.00);
INSERT INTO demolib.custmast VALUES (1001, 'ACME TOOLS', 'SPRINGFIELD', 120.00), (1002, 'BERGMANN', 'HAMBURG', 0);
INSERT INTO demolib.customer_statistics VALUES (1, 2024, 2, 153.90), (2, 2024, 1, 125.00);

RESET ROLE;

INSERT INTO qsys.dds_files VALUES ('DEMOLIB', 'CUSTMAST', 'PF'), ('DEMOLIB', 'CUSTBYNAME', 'LF');
INSERT INTO qsys.routine_attr VALUES ('DEMOLIB', 'CUST_SUMMARY', 0);
INSERT INTO qsys.parm_attr VALUES ('DEMOLIB', 'CUST_SUMMARY', 3, 9, 2);

-- Source physical files with members.
SELECT qsys.create_srcpf('DEMOLIB', 'QSQLSRC', 112, 'SQL source');
SELECT qsys.create_srcpf('DEMOLIB', 'QCLSRC', 92, 'CL source');
SELECT qsys.add_member('DEMOLIB', 'QSQLSRC', 'CUSTLIST', 'List customers', 'SQL',
  ARRAY['SELECT CUST_NO, CUST_NAME', '  FROM DEMOLIB.CUSTOMER', ' ORDER BY CUST_NAME']);
SELECT qsys.add_member('DEMOLIB', 'QSQLSRC', 'ORDSUM', 'Order totals', 'SQL',
  ARRAY['SELECT ORDER_NO, SUM(AMOUNT)', '  FROM DEMOLIB.ORDER_LINE', ' GROUP BY ORDER_NO']);
SELECT qsys.add_member('DEMOLIB', 'QCLSRC', 'NIGHTLY', 'Nightly job', 'CLP',
  ARRAY['PGM', '  CALL PGM(DEMOLIB/ORDCLOSE)', 'ENDPGM']);
ALTER VIEW demolib.qsqlsrc OWNER TO :"role";
ALTER VIEW demolib.qclsrc OWNER TO :"role";

-- A Query/400 query definition.
INSERT INTO qsysjob.qrydfn (lib, name, text, owner, creator, created, changed, lastused, daysused, qmsource) VALUES
  ('DEMOLIB', 'CUSTQRY', 'Customers with open orders', 'QPGMR', 'QPGMR',
   '2023-05-04 10:11:12', '2024-02-01 08:09:10', '2024-03-01 00:00:00', 7,
   ARRAY['H QM4 05 Q 01 E V W E R 01 03 24/02/01 08:09',
         'V 1001 050 Customers with open orders',
         'V 5001 004 *HEX',
         'SELECT',
         '  ALL       T01.CUST_NO, T01.CUST_NAME, T02.ORDER_NO',
         '  FROM      DEMOLIB/CUSTOMER T01 INNER JOIN',
         '            DEMOLIB/ORDERS T02',
         '  ON        T01.CUST_NO = T02.CUST_NO',
         '  WHERE     T02.STATUS = ''O''']);
