#pragma once
// Private to the ADO stand-in: a column of a live ODBC result, as ODBC
// describes it, as ADO shows it, and how its values are bound and read.
#include "AdoOdbc.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <unordered_map>
#include <vector>

struct AdoColumn
{
    QString name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    bool isUnsigned = false;
    bool autoIncrement = false;
    SQLLEN updatable = SQL_ATTR_READWRITE_UNKNOWN;
    QString typeName, baseColumn, baseTable, baseSchema, baseCatalog;
    int adoType = 0;
    long definedSize = 0;
    int precision = 255;
    int scale = 255;
    long attributes = 0;
    // binding
    enum class ReadAs : unsigned char {
        Int32,
        Int64,
        Float,
        Double,
        Date,
        Time,
        Timestamp,
        TimeFraction, // a time with digits of a second, read through the timestamp structure
        Binary,
        Text, // character data as it stands
        DecimalText, // exact digits, trimmed
        DateText, // dates and timestamps the driver gives as text (SQLite)
        IntegerText, // integer columns read as text, where values keep any type (SQLite)
        RealText, // floating-point columns read as text, the same
        OtherText // converted by adoValueFromText
    };
    ReadAs readAs = ReadAs::OtherText;
    // A character column whose driver writes a blob kept in it as the literal
    // X'00FF' (SQLite): such a value is read as its bytes.
    bool blobLiterals = false;
    // A date or timestamp bound as the driver's text and turned into the
    // structure after each fetch (psqlODBC, whose structures make up a day
    // for a value they cannot parse: see omb::datesReadAsText).
    bool structFromText = false;
    // A uuid the driver writes in capitals (psqlODBC), where the server's own
    // text, as PostgreSQL writes every uuid, is in small letters.
    bool guidInSmallLetters = false;
    // Read value by value with SQLGetData after the bound columns: long data,
    // or (where the driver allows no other order) a column after it.
    bool deferred = false;
    // Bytes asked for in the first SQLGetData of a deferred value: twice the
    // last value's, within 256 bytes and 64 KB.
    SQLLEN firstPiece = 256;
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLLEN bufLen = 0;
    std::vector<char> data;
    std::vector<SQLLEN> ind;
    // The second set of arrays, which a fetch ahead fills while the block in
    // data and ind is read.
    std::vector<char> aheadData;
    std::vector<SQLLEN> aheadInd;
    // Values the driver cut to the bound buffer (a database that keeps text
    // longer than its declared size, as SQLite does), read whole by row right
    // after the fetch that bound them; one map for each set of arrays.
    std::unordered_map<long, QByteArray> whole;
    std::unordered_map<long, QByteArray> aheadWhole;
    // Where the value and indicator of the one row a fetch row by row writes
    // into are, in the cursor's single-row block.
    std::size_t singleAt = 0;
    std::size_t singleIndAt = 0;

    // Chooses how the column's values are bound and read, from what ODBC and
    // ADO say of it (adoDescribe first) and what the data source keeps:
    // textDates, SQLite's dates of any shape; psqlodbc, psqlODBC's dates read
    // as its text (omb::datesReadAsText), its money as the server's text and
    // its uuids as the server writes them; textNumbers, SQLite's numbers as
    // they were given.
    void chooseReading(bool textDates, bool psqlodbc, bool textNumbers);

    bool readsNumberText() const { return readAs == ReadAs::IntegerText || readAs == ReadAs::RealText; }
    // The digits of a second the column's type has, as AdoFieldBytes tells them.
    signed char fractionDigits() const { return static_cast<signed char>(digits < 0 ? -1 : digits > 12 ? 12 : digits); }
    // Read into a TIMESTAMP_STRUCT, which a block read value by value keeps whole (AdoKeptTimestamp).
    bool readsTimestamp() const { return readAs == ReadAs::Timestamp || readAs == ReadAs::TimeFraction; }
    // Bound character or binary data, which a driver may cut to its buffer.
    bool mayBeCut() const { return !deferred && !structFromText && (cType == SQL_C_CHAR || cType == SQL_C_BINARY); }
    // The driver cut the bound value to its buffer (character data keeps a
    // byte for its terminator).
    bool cutToBuffer(SQLLEN indicator) const
    {
        return indicator == SQL_NO_TOTAL || (cType == SQL_C_BINARY ? indicator > bufLen : indicator >= bufLen);
    }
};

// Derives ADO's view of a column (type, sizes, flags) from what ODBC described.
void adoDescribe(AdoColumn &c);
// The same for a column of the ADO type given, where the driver's description
// says less than the database keeps (SQLite's).
void adoDescribe(AdoColumn &c, int adoType);
// The ADO type of a column of a SQLite result, whose driver describes its
// columns by what they are declared, not by what SQLite keeps in them.
int adoSqliteType(const AdoColumn &c);
// Converts text the driver gave for a column of an ADO type into the value the
// field holds (numbers, dates, booleans); NUMERIC keeps its text.
QVariant adoValueFromText(int adoType, const QString &text);
// A date, time or timestamp a database keeps as text whatever it is (SQLite):
// the field's value where the text is exactly one, in a shape of the column's
// type ("yyyy-mm-dd" for a date; "hh:mm", "hh:mm:ss" and a fraction for a
// time; a date, or a date and such a time, for a timestamp); any other text
// (another shape, a zone, a day that is none, a number) is the value as the
// database keeps it, never one made of a part of it.
QVariant adoMomentOrText(int adoType, const char *p, std::ptrdiff_t n);
