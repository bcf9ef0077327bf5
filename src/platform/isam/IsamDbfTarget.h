#pragma once
#include "IsamCodePage.h"
#include "IsamFileTarget.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <memory>

#include <shapefil.h>

class SafeFileWriter;

// The dBASE target (all three dBASE entries): <folder>/<table>.dbf in dBASE
// III layout through shapelib, text in Windows-1252 (language driver 87), the
// code page dBASE readers expect. dBASE keeps 10 characters of a column name.
// Texts of a column that may hold more than 254 bytes (LongText, VarChar(255))
// and long binary data (in hexadecimal) go to a memo field, kept in
// <table>.dbt (dBASE III memo blocks); other texts longer than their field,
// and characters outside the code page, are refused row by row, never cut or
// replaced. DATE columns are date fields (`D`); dates with a time of day are
// kept as ISO text ("2024-03-02 13:05:00"), since dBASE III to 5.0 have no
// date-time type. A NULL is a blank field; doubles have 10 decimal places.
//
// Both files are written beside their names and put in place by finish()
// only when every write reached the disk: a failed export (a full disk)
// leaves no table behind. Both are made or neither: a file that appeared
// under either name during the export is kept, and this export is not.
class IsamDbfTarget : public IsamFileTarget
{
public:
    static constexpr int MaxNameLength = 10;
    static constexpr int MaxWidth = 254;
    static constexpr int MemoBlock = 512;

    explicit IsamDbfTarget(const QString &folder);
    ~IsamDbfTarget() override;

    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;
    bool finish() override;
    void discard() override;

    // The file writes shapelib makes, each checked (shapelib itself ignores
    // their failures).
    struct Files;

private:
    struct Field
    {
        char type;
        int width;
        int decimals;
    };
    static Field fieldFor(const IsamType &type);
    // The field's bytes for a value in normal form, or an empty array with
    // the reason in *why when it does not fit; a memo's text goes to *memo.
    QByteArray fieldBytes(int index, const QVariant &value, QString *why, QByteArray *memo);
    // Ends the export: both files are thrown away, with the reason in error().
    bool writeFailed(const QString &why);
    QString memoPath() const;

    DBFHandle m_dbf = nullptr;
    std::unique_ptr<Files> m_files;
    std::unique_ptr<SafeFileWriter> m_dbfWriter;
    std::unique_ptr<SafeFileWriter> m_memoWriter;
    QList<Field> m_fields;
    QList<QVariant> m_row;
    QList<QByteArray> m_bytes;
    QList<QByteArray> m_memos;
    IsamCodePage m_codePage;
    bool m_hasMemo = false;
    // The memo file: its open handle and its next free block.
    std::FILE *m_memo = nullptr;
    quint32 m_nextMemoBlock = 1;
};
