#pragma once
#include "CatalogPointers.h"

#include <QString>
#include <QVariant>

class AdoField;
class AdoFields;

// One column of a catalog table. It knows its table by key (the table's
// QualName at load time), not by object, and finds it again through the
// program-wide table list.
//
// Values that a catalog may leave null (CMaxLng, COctLng, nScale, nPrec and the
// generic-only Flags, DateTimePrecision, DefaultValue) are QVariants; a database
// NULL is omb::dbNull().
class ColDef
{
public:
    static ColDefPtr create() { return std::make_shared<ColDef>(); }
    // A column from a row of the host column query (columns numbered from 0 as
    // LoadColumns400 selects them) or of the columns schema rowset; counter is
    // the row's number within its table, for a rowset without ordinals.
    static ColDefPtr fromHostRow(AdoFields &fields, const QString &tableKey);
    // The fields of the columns schema rowset, looked up once per rowset.
    struct SchemaFields
    {
        explicit SchemaFields(AdoFields &fields);
        AdoField &name, &nullable, &type, &hasDefault, &defaultValue, &scale, &precision, &maxLength, &octetLength,
            &flags, &dateTimePrecision, &description, &ordinal;
    };
    static ColDefPtr fromSchemaRow(const SchemaFields &fields, const QString &tableKey, int counter);

    QString SysName() const { return m_sysName; }
    void setSysName(const QString &v) { m_sysName = v; }
    bool Nullable() const { return m_nullable; }
    void setNullable(bool v) { m_nullable = v; }
    // The host's SQL type name in AS/400 mode; the ADO type constant's name otherwise.
    QString dtype() const { return m_dtype; }
    void setDtype(const QString &v) { m_dtype = v; }
    qint32 Lng() const { return m_lng; }
    void setLng(qint32 v) { m_lng = v; }
    QVariant CMaxLng() const { return m_cmaxLng; }
    void setCMaxLng(const QVariant &v) { m_cmaxLng = v; }
    QVariant COctLng() const { return m_coctLng; }
    void setCOctLng(const QVariant &v) { m_coctLng = v; }
    bool HasDefault() const { return m_hasDefault; }
    void setHasDefault(bool v) { m_hasDefault = v; }
    QVariant nScale() const { return m_nScale; }
    void setnScale(const QVariant &v) { m_nScale = v; }
    QVariant nPrec() const { return m_nPrec; }
    void setnPrec(const QVariant &v) { m_nPrec = v; }
    // Ordinal position from 1.
    qint32 colnum() const { return m_colnum; }
    void setColnum(qint32 v) { m_colnum = v; }
    QString Heading() const { return m_heading; }
    void setHeading(const QString &v) { m_heading = v; }
    QString Text() const { return m_text; }
    void setText(const QString &v) { m_text = v; }
    QVariant Flags() const { return m_flags; }
    void setFlags(const QVariant &v) { m_flags = v; }
    QVariant DateTimePrecision() const { return m_dateTimePrecision; }
    void setDateTimePrecision(const QVariant &v) { m_dateTimePrecision = v; }
    QVariant DefaultValue() const { return m_defaultValue; }
    void setDefaultValue(const QVariant &v) { m_defaultValue = v; }

    QString Name() const { return m_name; }
    // The owning table in the program-wide table list; nullptr when it is gone.
    TableDefPtr Table() const;
    void SetId(const QString &tableKey, const QString &columnName);
    // The name less its first SkipCharCount characters.
    QString Matchname() const;
    void Drop() { }
    // The table key, a full stop and the column name (a full stop whatever the separator).
    QString QualName() const;
    // Same type name, length, precision and scale; a null on either side is no difference.
    bool SameType(const ColDef &other) const;
    // The predicate that selects catalog rows of columns with this column's match
    // name (and, in AS/400 mode, its type); the literals are quoted for SQL.
    QString SQLEqvExpr() const;

private:
    QString m_sysName;
    bool m_nullable = false;
    QString m_dtype;
    qint32 m_lng = 0;
    QVariant m_cmaxLng;
    QVariant m_coctLng;
    bool m_hasDefault = false;
    QVariant m_nScale;
    QVariant m_nPrec;
    qint32 m_colnum = 0;
    QString m_heading;
    QString m_text;
    QVariant m_flags;
    QVariant m_dateTimePrecision;
    QVariant m_defaultValue;

    QString m_name;
    QString m_tableKey;
};
