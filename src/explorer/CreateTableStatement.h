#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class ColDef;

// The CREATE TABLE statement of a catalog table, rebuilt from the catalog
// model's columns in column order: names, types with their lengths, NOT NULL
// and the default, then the primary key. Names go through the DB2 name
// quoting; a known default is written as DEFAULT and its expression, an
// unknown one as WITH DEFAULT; a default of NULL, which every column without
// a default has, is not written (it would contradict NOT NULL).
class CreateTableStatement
{
public:
    struct Column
    {
        QString name;
        // The host's type name (AS/400 mode) or the ADO type constant's name.
        QString type;
        // LENGTH of the host catalog (precision for numbers).
        qint32 length = 0;
        QVariant scale;
        QVariant precision;
        QVariant charMaxLength;
        bool nullable = true;
        bool hasDefault = false;
        // The default's SQL expression; null when not known.
        QVariant defaultValue;
    };

    // The type text of one column as the host names it ("DECIMAL", "VARG", ...).
    static QString hostTypeText(const Column &column);
    // The type text of one column as a generic source's ADO type names it.
    static QString adoTypeText(const Column &column);
    // One column's text: a blank, the name, a blank, the type, then NOT NULL and the default.
    static QString columnText(const Column &column, bool as400Mode);
    // The statement; library empty for a source without schemas. The primary
    // key's columns, in key order, close the column list as PRIMARY KEY.
    static QString build(const QString &library, const QString &table, const QString &separator,
        const QList<Column> &columns, bool as400Mode, const QStringList &primaryKey = {});

    static Column fromColDef(const ColDef &column);
    // The statement of the catalog table, or nothing when the catalog knows no
    // column of it. The catalog's load error, and the error of reading the host's
    // default values, are raised.
    static std::optional<QString> Retrieve(const QString &library, const QString &table);
    // The host's default expressions of the table's columns, by column name.
    static QHash<QString, QString> hostDefaults(const QString &library, const QString &table);
};
