#pragma once
#include "IsamCodePage.h"
#include "IsamFileTarget.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <memory>

class SafeFileWriter;
struct px_doc;

// The Paradox targets: <folder>/<table>.db, a table without a primary key, at
// the table level its export type names. pxlib writes the table; its header
// says level 5 (the file-version field is set so), and for levels 4 and 3 the
// header is then made the one those levels read: the same layout with the 4.x
// version byte, or, for 3.x, without the header part that level 4 added.
// Each level gets only the field types it knows:
//
// | column type        | 5.x           | 4.x and 3.x          |
// |--------------------|---------------|----------------------|
// | Short              | Short         | Short                |
// | Long               | Long Integer  | Number               |
// | Single, Double     | Number        | Number               |
// | Currency           | Money         | Money                |
// | Decimal            | Number up to 15 digits, else Alpha text  |
// | Text, LongText     | Alpha (at most 255 characters a value)   |
// | Binary             | Alpha, hexadecimal                        |
// | DateTime           | Date for dates, else Timestamp | Date for dates, else Alpha ISO text |
// | Bit                | Logical       | Short 1 or 0         |
//
// Text is kept in Windows-1252 (4.x, 5.x) or code page 437 (3.x, a DOS
// level); a value that does not fit is refused row by row. A NULL is an empty
// field. The file is written beside its name and put in place by finish()
// only when every write reached the disk.
//
// Blocks: levels 3 and 4 know blocks of 1 to 4 KB, level 5 up to 16 KB (pxlib
// takes 2 KB for short records, 3 KB up to 140 bytes, 16 KB beyond); a record
// that no block of its level holds is refused when the table is made.
class IsamParadoxTarget : public IsamFileTarget
{
public:
    enum class Level { Paradox3, Paradox4, Paradox5 };
    static constexpr int MaxNameLength = 25;
    static constexpr int MaxAlpha = 255;
    static constexpr int MaxFields = 255;
    // Each block starts with its next and previous block and its size.
    static constexpr int BlockHead = 6;

    // The largest block of a level, in KB.
    static int maxBlockKb(Level level);

    IsamParadoxTarget(const QString &folder, Level level);
    ~IsamParadoxTarget() override;

    // The level an export type's name gives ("Paradox 3.x;" ...); 5.x for any other.
    static Level levelFor(const QString &versionName);

    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;
    bool finish() override;
    void discard() override;
    // Only in a column written as an alpha field (a number's text): a number
    // field has no NaN or infinity.
    bool keepsNonFinite(int column, double value) const override;

    // pxlib's file access and its complaints (see IsamPagedFile).
    struct Io;

private:
    struct Field
    {
        char type; // pxlib's type code
        int size;
        int decimals;
        bool hex; // Alpha holding binary data in hexadecimal
        bool text; // Alpha holding a value's text (decimal, date-time)
        bool bitAsShort;
    };
    Field fieldFor(const IsamType &type) const;
    // Writes the field's bytes for a value in normal form; false with *why,
    // which names the value as `shown` (the grid's text of the value given).
    bool putField(int index, const QVariant &value, const QString &shown, char *data, QString *why);
    // The header as the table's level reads it.
    bool rewriteHeader(QString *why);
    bool writeFailed(const QString &why);

    Level m_level;
    px_doc *m_doc = nullptr;
    std::FILE *m_file = nullptr;
    std::unique_ptr<Io> m_io;
    std::unique_ptr<SafeFileWriter> m_writer;
    QByteArray m_temporary;
    QList<Field> m_fields;
    QList<int> m_offsets;
    int m_recordSize = 0;
    QByteArray m_record;
    QList<QVariant> m_row;
    IsamCodePage m_codePage;
};
