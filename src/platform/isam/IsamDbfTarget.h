#pragma once
#include "IsamFileTarget.h"

#include <QByteArray>
#include <QList>
#include <QStringEncoder>

#include <shapefil.h>

// The dBASE target (all three dBASE entries): <folder>/<table>.dbf in dBASE
// III layout through shapelib, text in Windows-1252 (language driver 87), the
// code page dBASE readers expect. dBASE keeps 10 characters of a column name
// and 254 of a text: longer texts, and characters outside the code page, are
// refused row by row, never cut or replaced. A NULL is a blank field; dates
// and times are kept as ISO text, doubles with 10 decimal places, binary data
// in hexadecimal.
class IsamDbfTarget : public IsamFileTarget
{
public:
    static constexpr int MaxNameLength = 10;
    static constexpr int MaxWidth = 254;

    explicit IsamDbfTarget(const QString &folder);
    ~IsamDbfTarget() override;

    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;
    bool finish() override;

private:
    struct Field
    {
        char type;
        int width;
        int decimals;
    };
    static Field fieldFor(const IsamType &type);
    // The field's bytes for a value in normal form, or an empty array with
    // the reason in *why when it does not fit.
    QByteArray fieldBytes(int index, const QVariant &value, QString *why);

    DBFHandle m_dbf = nullptr;
    QList<Field> m_fields;
    QList<QVariant> m_row;
    QList<QByteArray> m_bytes;
    QStringEncoder m_encoder;
};
