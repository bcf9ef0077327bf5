#pragma once
#include "IsamStreamTarget.h"

#include <QList>

// The HTML target: <folder>/<table>.htm (or the name as given when it ends in
// .htm or .html), a UTF-8 page holding one table captioned with the table's
// name: a heading row of column names and a row per exported row, every text
// escaped. A NULL is an empty cell.
class IsamHtmlTarget : public IsamStreamTarget
{
public:
    IsamHtmlTarget(const QString &folder, bool byteOrderMark);

    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;

    static void appendEscaped(QByteArray &out, const QString &text);

protected:
    QByteArray trailer() const override;

private:
    QList<QVariant> m_row;
};
