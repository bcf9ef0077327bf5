#!/usr/bin/env python3
"""Reads an export target's file back without any code of the program.

    isam_read.py FORMAT FILE [TABLE]
    isam_read.py --serve


FORMAT is dbf, px (Paradox .db), xlsx, wk1, wk3, html, text, xml (a saved recordset), or sqlite (with the TABLE, through
Python's own sqlite3 module). Prints JSON: {"columns": [...], "rows": [[...]],
"meta": {...}} with every value as text, or null where the format keeps a
NULL apart from an empty value. With --serve it reads ["FORMAT", "FILE"] lines
(["sqlite", "FILE", "TABLE"]) from its input and answers each with one line of
JSON ({"error": ...} when the file cannot be read), until its input ends: one
Python start for many files.
"""
import html.parser
import json
import math
import re
import sqlite3
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET
from datetime import datetime, timedelta


def read_dbf(path):
    data = open(path, "rb").read()
    version = data[0]
    # language driver 0x57 (87): Windows ANSI
    codepage = {0x57: "cp1252", 0x03: "cp1252", 0x01: "cp437", 0x02: "cp850"}.get(data[29], "utf-8")
    count, header_len, record_len = struct.unpack_from("<IHH", data, 4)
    fields = []
    pos = 32
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b"\0")[0].decode("ascii")
        ftype = chr(data[pos + 11])
        length, decimals = data[pos + 16], data[pos + 17]
        fields.append((name, ftype, length, decimals))
        pos += 32
    memo = None
    if any(f[1] == "M" for f in fields):
        memo = open(re.sub(r"\.dbf$", ".dbt", path, flags=re.I), "rb").read()
    rows = []
    for r in range(count):
        rec = data[header_len + r * record_len: header_len + (r + 1) * record_len]
        off = 1
        row = []
        for name, ftype, length, decimals in fields:
            raw = rec[off:off + length]
            off += length
            if ftype == "C":
                row.append(raw.decode(codepage).rstrip(" "))
            elif ftype in "NF":
                s = raw.decode("ascii").strip()
                row.append(None if s == "" or set(s) == {"*"} else s)
            elif ftype == "L":
                s = raw.decode("ascii")
                row.append(None if s in ("?", " ") else ("T" if s in "TtYy" else "F"))
            elif ftype == "D":
                s = raw.decode("ascii").strip()
                row.append(None if s == "" else "%s-%s-%s" % (s[0:4], s[4:6], s[6:8]))
            elif ftype == "M":
                s = raw.decode("ascii").strip()
                row.append(None if s == "" else read_dbt(memo, int(s), codepage))
            else:
                row.append(raw.decode("latin-1"))
        rows.append(row)
    return {"columns": [f[0] for f in fields], "rows": rows,
            "meta": {"version": version, "ldid": data[29], "types": ["%s%d.%d" % (f[1], f[2], f[3]) for f in fields],
                     "deleted": [1 for r in range(count) if data[header_len + r * record_len] == 0x2A]}}


def read_dbt(memo, block, codepage):
    """A dBASE III memo: the text from its first block up to the end mark 1A."""
    start = block * 512
    end = memo.index(b"\x1a", start)
    return memo[start:end].decode(codepage)


def px_number(raw):
    """A Paradox number: big-endian, sign bit set when positive, all bits turned over when negative."""
    if raw == b"\0" * len(raw):
        return None
    bits = int.from_bytes(raw, "big")
    bits = bits & ~(1 << 63) if bits & (1 << 63) else ~bits & ((1 << 64) - 1)
    return struct.unpack(">d", bits.to_bytes(8, "big"))[0]


def px_int(raw):
    """A Paradox short or long integer: big-endian with the sign bit turned over; all zero is empty."""
    if raw == b"\0" * len(raw):
        return None
    return int.from_bytes(bytes([raw[0] ^ 0x80]) + raw[1:], "big", signed=True)


def iso(moment):
    """yyyy-mm-dd hh:mm:ss with four digits of year, also before the year 1000, and .zzz where the
    milliseconds are not zero."""
    text = "%04d-%02d-%02d %02d:%02d:%02d" % (moment.year, moment.month, moment.day, moment.hour, moment.minute,
                                              moment.second)
    if moment.microsecond:
        text += ".%03d" % (moment.microsecond // 1000)
    return text


def px_time(ms):
    """A Paradox time: milliseconds since midnight, as hh:mm:ss and .zzz where they are not zero."""
    text = "%02d:%02d:%02d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60)
    return text + (".%03d" % (ms % 1000) if ms % 1000 else "")


def read_px(path):
    """A Paradox .db table as the published file format lays it out."""
    data = open(path, "rb").read()
    record_size, header_size = struct.unpack_from("<HH", data, 0)
    file_type, max_table_size = data[4], data[5]
    count = struct.unpack_from("<I", data, 6)[0]
    first_block = struct.unpack_from("<H", data, 0x0E)[0]
    num_fields = struct.unpack_from("<H", data, 0x21)[0]
    version = data[0x39]
    # Levels 4 and later carry 32 more header bytes before the field list.
    pos = 0x78 if version >= 5 else 0x58
    fields = []
    for i in range(num_fields):
        fields.append((data[pos + 2 * i], data[pos + 2 * i + 1]))
    pos += 2 * num_fields + 4 + 4 * num_fields
    pos += 261 if version >= 12 else 79
    names = []
    for i in range(num_fields):
        end = data.index(b"\0", pos)
        names.append(data[pos:end])
        pos = end + 1
    codepage = "cp437" if version < 5 else "cp1252"
    block_size = max_table_size * 0x400
    rows = []
    block = first_block
    while block:
        start = header_size + (block - 1) * block_size
        nxt, _prev, last = struct.unpack_from("<HHh", data, start)
        n = last // record_size + 1 if last >= 0 else 0
        for r in range(n):
            rec = data[start + 6 + r * record_size: start + 6 + (r + 1) * record_size]
            off, row = 0, []
            for ftype, size in fields:
                raw = rec[off:off + size]
                off += size
                if ftype == 0x01:
                    text = raw.split(b"\0")[0]
                    row.append(text.decode(codepage) if text else None)
                elif ftype in (0x03, 0x04):
                    row.append(None if px_int(raw) is None else str(px_int(raw)))
                elif ftype in (0x05, 0x06):
                    v = px_number(raw)
                    row.append(None if v is None else repr(v))
                elif ftype == 0x02:
                    v = px_int(raw)
                    row.append(None if v is None else iso(datetime(1, 1, 1) + timedelta(days=v - 1))[:10])
                elif ftype == 0x14:
                    v = px_int(raw)
                    row.append(None if v is None else px_time(v))
                elif ftype == 0x15:
                    v = px_number(raw)
                    row.append(None if v is None else
                               iso(datetime(1, 1, 1) + (timedelta(milliseconds=v) - timedelta(days=1))))
                elif ftype == 0x09:
                    row.append(None if raw[0] == 0 else ("T" if raw[0] & 0x7F else "F"))
                else:
                    row.append(raw.hex())
            rows.append(row)
        block = nxt
    return {"columns": [n.decode(codepage) for n in names], "rows": rows,
            "meta": {"version": version, "count": count, "fileType": file_type, "blockKb": max_table_size,
                     "recordSize": record_size, "types": ["%02x.%d" % f for f in fields]}}


NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def col_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n - 1


def read_xlsx(path):
    z = zipfile.ZipFile(path)
    book = ET.fromstring(z.read("xl/workbook.xml"))
    sheets = [s.get("name") for s in book.find("m:sheets", NS)]
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    styles = ET.fromstring(z.read("xl/styles.xml"))
    formats = {}
    numfmts = styles.find("m:numFmts", NS)
    if numfmts is not None:
        for f in numfmts:
            formats[int(f.get("numFmtId"))] = f.get("formatCode")
    xfs = [int(x.get("numFmtId", "0")) for x in styles.find("m:cellXfs", NS)]
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    grid = {}
    kinds = {}
    width = 0
    for row in sheet.find("m:sheetData", NS):
        r = int(row.get("r")) - 1
        for c in row.findall("m:c", NS):
            ci = col_index(c.get("r"))
            width = max(width, ci + 1)
            t = c.get("t", "n")
            kinds[(r, ci)] = t
            v = c.find("m:v", NS)
            if t == "s":
                val = shared[int(v.text)]
            elif t == "inlineStr":
                val = "".join(x.text or "" for x in c.iter("{%s}t" % NS["m"]))
            elif t == "b":
                val = "True" if v.text == "1" else "False"
            elif t == "str":
                val = v.text or ""
            else:
                val = v.text
                code = formats.get(xfs[int(c.get("s", "0"))], "")
                if val is not None and "[h" in code and "yy" not in code:
                    # elapsed hours: a time of day, and the end of the day (1.0) as 24:00:00
                    ms = round(float(val) * 86400000)
                    val = "%02d:%02d:%02d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60)
                    if "ss.000" in code:
                        val += ".%03d" % (ms % 1000)
                elif val is not None and ("yy" in code or "hh" in code):
                    # the serial rounded to whole milliseconds before it becomes a moment: its
                    # double is no closer, and 9999-12-31 23:59:59 must not become the next second
                    moment = datetime(1899, 12, 30) + timedelta(milliseconds=round(float(val) * 86400000))
                    if "yy" in code and "hh" in code:
                        val = moment.strftime("%Y-%m-%d %H:%M:%S")
                    elif "yy" in code:
                        val = moment.strftime("%Y-%m-%d")
                    else:
                        val = moment.strftime("%H:%M:%S")
                    # the milliseconds, where the format shows them
                    if "ss.000" in code:
                        val += ".%03d" % (moment.microsecond // 1000)
            grid[(r, ci)] = val
    height = max([k[0] for k in grid] + [-1]) + 1
    table = [[grid.get((r, c)) for c in range(width)] for r in range(height)]
    # each data cell's type: n a number, s or inlineStr a text, b a truth value
    types = [[kinds.get((r, c)) for c in range(width)] for r in range(1, height)]
    return {"columns": table[0] if table else [], "rows": table[1:], "meta": {"sheets": sheets, "types": types}}


def real10(body):
    """A WK3 10-byte real: 64-bit mantissa with its leading bit, then sign and exponent."""
    mantissa, se = struct.unpack_from("<QH", body)
    if mantissa == 0:
        return 0.0
    # ldexp scales in one step: a power of two alone would be 0 below 2^-1074.
    value = math.ldexp(mantissa, (se & 0x7FFF) - 16383 - 63)
    return -value if se & 0x8000 else value


def read_wk1(path):
    """WK1 and WK3 worksheets (the BOF's version tells them apart)."""
    data = open(path, "rb").read()
    pos = 0
    grid = {}
    meta = {}
    while pos < len(data):
        op, length = struct.unpack_from("<HH", data, pos)
        body = data[pos + 4:pos + 4 + length]
        pos += 4 + length
        if op == 0x0000:
            meta["version"] = struct.unpack_from("<H", body)[0]
            if meta["version"] >= 0x1000:
                meta["extent"] = list(struct.unpack_from("<HBB", body, 8))
        elif op == 0x0016 and meta.get("version", 0) >= 0x1000:
            r, _, c = struct.unpack_from("<HBB", body)
            grid[(r, c)] = body[5:].split(b"\0")[0].decode("cp437")
        elif op == 0x0017 and meta.get("version", 0) >= 0x1000:
            r, _, c = struct.unpack_from("<HBB", body)
            grid[(r, c)] = repr(real10(body[4:14]))
        elif op == 0x0006:
            meta["range"] = list(struct.unpack_from("<HHHH", body))
        elif op == 0x000D:
            _, c, r, v = struct.unpack_from("<BHHh", body)
            grid[(r, c)] = str(v)
        elif op == 0x000E:
            _, c, r, v = struct.unpack_from("<BHHd", body)
            grid[(r, c)] = repr(v)
        elif op == 0x000F:
            _, c, r = struct.unpack_from("<BHH", body)
            grid[(r, c)] = body[6:].split(b"\0")[0].decode("cp437")
        elif op == 0x0001:
            meta["eof"] = True
            break
    height = max([k[0] for k in grid] + [-1]) + 1
    width = max([k[1] for k in grid] + [-1]) + 1
    table = [[grid.get((r, c)) for c in range(width)] for r in range(height)]
    return {"columns": table[0] if table else [], "rows": table[1:], "meta": meta}


class TableParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell, self.caption, self.in_caption = [], None, "", False

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""
        elif tag == "caption":
            self.in_caption = True

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.rows[-1].append(self.cell)
            self.cell = None
        elif tag == "caption":
            self.in_caption = False

    def handle_data(self, text):
        if self.cell is not None:
            self.cell += text
        elif self.in_caption:
            self.caption += text


def read_html(path):
    raw = open(path, "rb").read()
    bom = raw.startswith(b"\xef\xbb\xbf")
    p = TableParser()
    p.feed(raw.decode("utf-8-sig"))
    return {"columns": p.rows[0], "rows": p.rows[1:], "meta": {"bom": bom, "caption": p.caption}}


def split_csv(text):
    """Rows of fields; an unquoted empty field is None, a quoted one ''."""
    rows, row, i, n = [], [], 0, len(text)
    while i < n:
        if text[i] == '"':
            i += 1
            val = ""
            while True:
                j = text.index('"', i)
                val += text[i:j]
                if j + 1 < n and text[j + 1] == '"':
                    val += '"'
                    i = j + 2
                else:
                    i = j + 1
                    break
            row.append(val)
        else:
            m = re.compile(r"[^,\r\n]*").match(text, i)
            row.append(m.group(0) if m.group(0) != "" else None)
            i = m.end()
        if i >= n or text.startswith("\r\n", i):
            rows.append(row)
            row = []
            i += 2
        elif text[i] == ",":
            i += 1
    return rows


def read_text(path):
    raw = open(path, "rb").read()
    bom = raw.startswith(b"\xef\xbb\xbf")
    rows = split_csv(raw.decode("utf-8-sig"))
    return {"columns": rows[0] if rows else [], "rows": rows[1:],
            "meta": {"bom": bom, "crlf": raw.count(b"\r\n") == raw.count(b"\n")}}


def read_sqlite(path, table):
    """A table through Python's own sqlite3 module: integers in all their digits, reals as the shortest
    text that reads back as them ("inf" for an infinity), blobs in hexadecimal; each value's storage
    class in meta.types."""
    con = sqlite3.connect(path)
    try:
        cur = con.execute('SELECT * FROM "%s" ORDER BY rowid' % table.replace('"', '""'))
        columns = [d[0] for d in cur.description]
        rows, types = [], []
        for r in cur.fetchall():
            row, kinds = [], []
            for v in r:
                if v is None:
                    row.append(None)
                    kinds.append("null")
                elif isinstance(v, bytes):
                    row.append(v.hex())
                    kinds.append("blob")
                elif isinstance(v, float):
                    row.append(repr(v))
                    kinds.append("real")
                elif isinstance(v, int):
                    row.append(str(v))
                    kinds.append("integer")
                else:
                    row.append(v)
                    kinds.append("text")
            rows.append(row)
            types.append(kinds)
    finally:
        con.close()
    return {"columns": columns, "rows": rows, "meta": {"types": types}}


XML_NS = {"s": "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882", "dt": "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882",
          "rs": "urn:schemas-microsoft-com:rowset", "z": "#RowsetSchema"}
XML_FORMS = {
    "float": r"[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?|[+-]?INF|NaN",
    "r4": r"[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?|[+-]?INF|NaN",
    "number": r"[+-]?(\d+(\.\d*)?|\.\d+)",
    "i1": r"[+-]?\d+", "i2": r"[+-]?\d+", "int": r"[+-]?\d+", "i8": r"[+-]?\d+",
    "ui1": r"\d+", "ui2": r"\d+", "ui4": r"\d+", "ui8": r"\d+",
    "time": r"\d\d:\d\d:\d\d(\.\d{1,12})?",
    "date": r"\d{4}-\d\d-\d\d",
    "dateTime": r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,12})?",
    "bin.hex": r"([0-9a-fA-F]{2})*",
    "boolean": r"True|False|true|false|0|1",
}


def xml_unescaped(text):
    """A value the writer escaped (\\ and \\uXXXX) as it was, for its length."""
    return re.sub(r"\\(\\|u[0-9a-fA-F]{4})", lambda m: "\\" if m.group(1) == "\\" else chr(int(m.group(1)[1:], 16)),
                  text)


def xml_breaks(dt, value):
    """Why the value does not fit its column's declaration (maxLength, precision, scale), or None."""
    dtype = dt.get("{%s}type" % XML_NS["dt"]) or "string"
    dbtype = dt.get("{%s}dbtype" % XML_NS["rs"])
    max_length = dt.get("{%s}maxLength" % XML_NS["dt"])
    precision = dt.get("{%s}precision" % XML_NS["rs"])
    scale = dt.get("{%s}scale" % XML_NS["rs"])
    length = len(value) // 2 if dtype == "bin.hex" else len(value) if dtype == "string" and dbtype != "variant" else None
    if length is not None and max_length is not None and length > int(max_length):
        return "%d long, maxLength %s" % (length, max_length)
    if dtype == "number":
        whole, _, decimals = value.lstrip("+-").partition(".")
        digits = len(whole.lstrip("0"))
        if scale is not None and len(decimals) > int(scale):
            return "%d decimals, scale %s" % (len(decimals), scale)
        if precision is not None and digits > int(precision) - int(scale or 0):
            return "%d digits, precision %s scale %s" % (digits, precision, scale or 0)
    if dtype in ("dateTime", "time") and "." in value and scale is not None:
        if len(value.partition(".")[2]) > int(scale):
            return "a fraction of more digits than scale %s" % scale
    return None


def read_xml(path):
    """An ADO XML recordset: its attribute values as written, each checked against the form its
    column's declared dt:type reads (XML Schema's lexical forms) and the measures its declaration
    gives (maxLength, precision, scale), and the declared types in meta.types. A value its
    declaration cannot hold is an error."""
    root = ET.parse(path).getroot()
    attr_types = root.findall("s:Schema/s:ElementType/s:AttributeType", XML_NS)
    names, types, datatypes = [], [], []
    for at in attr_types:
        names.append(at.get("name"))
        dt = at.find("s:datatype", XML_NS)
        types.append(dt.get("{%s}type" % XML_NS["dt"]))
        datatypes.append(dt)
    rows = []
    for z in root.findall("rs:data/z:row", XML_NS):
        escaped = (z.get("{urn:schemas-ombrix:escaped}escaped") or "").split()
        row = []
        for name, dtype, dt in zip(names, types, datatypes):
            value = z.get(name)
            form = XML_FORMS.get(dtype)
            if value is not None and form and not re.fullmatch(form, value):
                raise ValueError("%s=%r is not a %s" % (name, value, dtype))
            if value is not None:
                why = xml_breaks(dt, xml_unescaped(value) if name in escaped else value)
                if why:
                    raise ValueError("%s=%r does not fit its declaration: %s" % (name, value, why))
            row.append(value)
        rows.append(row)
    return {"columns": names, "rows": rows, "meta": {"types": types}}


READERS = {}


def serve():
    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            request = json.loads(line)
            answer = READERS[request[0]](*request[1:])
        except Exception as e:  # noqa: BLE001 - every failure is the test's to report
            answer = {"error": "%s: %s" % (type(e).__name__, e)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    readers = {"dbf": read_dbf, "px": read_px, "xlsx": read_xlsx, "wk1": read_wk1, "wk3": read_wk1, "html": read_html,
               "text": read_text, "sqlite": read_sqlite,
               "xml": read_xml}
    READERS.update(readers)
    if sys.argv[1] == "--serve":
        serve()
    else:
        json.dump(readers[sys.argv[1]](*sys.argv[2:]), sys.stdout)
