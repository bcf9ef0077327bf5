#pragma once
// Private to the ADO stand-in: a recordset saved in ADO's XML persistence
// format (AdoRecordset::Save), read back for AdoRecordset::Open with adCmdFile.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <string_view>
#include <vector>

struct AdoPersisted
{
    // What a saved column declares of its values (its s:datatype). Every value
    // written under it is one its type reads, within its measures: a reader
    // that honours them cuts nothing.
    struct Declaration
    {
        QByteArray dtType = "string"; // dt:type
        QByteArray dbType; // rs:dbtype, empty when none
        // dt:maxLength: characters of a string, bytes of binary data (0: not
        // told); of the other types their binary size, which says nothing of
        // the text.
        qint64 maxLength = 0;
        bool fixed = false; // rs:fixedlength
        bool isLong = false; // rs:long
        int precision = -1; // rs:precision, -1 when not declared
        int scale = -1; // rs:scale, -1 when not declared
    };
    struct Field
    {
        QString name;
        int type = 0;
        long definedSize = 0;
        long attributes = 0;
        int precision = 255;
        int scale = 255;
    };
    QList<Field> fields;
    // Each value in the form a field of its type holds; a time or timestamp
    // with a fraction an AdoTimestamp with the digits the file gives.
    std::vector<QList<QVariant>> rows;
};

// Whether the count characters at from are there and all hexadecimal digits.
bool hexDigits(const QString &text, qsizetype from, qsizetype count);

// The measures a declaration gives (dt:maxLength, rs:precision, rs:scale)
// and the range each is read into and written from: wide enough for every
// column a driver describes (ADO's DefinedSize is a 32-bit long and ODBC caps
// a column's size there; ODBC's decimal digits are a SQLSMALLINT), narrow
// enough that the reader and the writer add measures and a value's digits
// without overflow. A file declaring one outside it is refused, so a
// recordset opened from a file holds none, and the writer declares none.
enum class PersistedMeasure { MaxLength, Precision, Scale };
constexpr qint64 kPersistedMaxLength = 2147483647;
constexpr int kPersistedMaxDigits = 32767;
qint64 persistedMeasureMax(PersistedMeasure m);
const char *persistedMeasureName(PersistedMeasure m);

// A measure's attribute text read as its value: an integer ("[+-]digits")
// within 0 and its maximum, or nothing with the reason in *why.
std::optional<qint64> persistedMeasure(PersistedMeasure m, std::string_view text, QString *why);

// A measure d declares past what a column of its field type holds (a number
// column, ADO's DB_NUMERIC, holds at most 38 digits: its precision and its
// scale), with the reason in *why; nothing when each is within it. A file
// declaring one is refused: read as a number it would be saved back as text.
std::optional<PersistedMeasure> persistedMeasurePastType(
    const AdoPersisted::Declaration &d, int fieldType, QString *why);

// The declaration of a column of a field of this type, size, attributes,
// precision and scale (255: none), before any value is seen.
AdoPersisted::Declaration persistedDeclaration(
    int adoType, long definedSize, long attributes, int precision, int scale);

// The field type a declaration reads its values as; 0 for a dt:type the
// reader does not know.
int persistedFieldType(const AdoPersisted::Declaration &d);

// Widens d's measures (maxLength, precision, scale) so that it holds text;
// false when text is no value of d's type at all, or needs more digits than
// a number column has, and the column must be declared otherwise.
bool persistedHold(AdoPersisted::Declaration &d, int fieldType, const QString &text);

// The value text stands for under d (fieldType: persistedFieldType(d)), or an
// invalid QVariant with the reason in *why when d's type cannot hold it.
QVariant persistedValue(const AdoPersisted::Declaration &d, int fieldType, const QString &text, QString *why);

// The file's fields and rows; raises (AdoOdbc::raise) when it cannot be read
// or is not a saved recordset.
AdoPersisted readPersistedXml(const QString &fileName);

// A currency written "[+-]d*[.d*]" (at most four decimals, within the
// currency's range): the double nearest it where that double shows it (fifteen
// significant digits or fewer), else its exact text; an invalid QVariant for
// any other text. Every reader of a currency's text holds it so.
QVariant currencyFromText(const QString &text);
