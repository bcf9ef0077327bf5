#pragma once
#include "IsamStreamTarget.h"

#include <QList>

// The text target: <folder>/<table>.txt (or the name as given when it ends in
// .txt or .csv), comma-separated UTF-8 with CR LF line ends: a first line of
// column names, then a line per row. Texts and binary data (in hexadecimal)
// are quoted with inner quotes doubled, so a NULL (nothing between the
// commas) stays distinct from an empty text (""); numbers, dates (ISO) and
// True/False are not quoted. NaN and the infinities of number columns are
// written as the grid shows them, as PostgreSQL's COPY writes them too: NaN,
// Infinity, -Infinity. With the formula guard, a text that begins with
// = + - or @ is written with a leading apostrophe (see IsamTarget::Options).
class IsamTextTarget : public IsamStreamTarget
{
public:
    IsamTextTarget(const QString &folder, bool byteOrderMark, bool formulaGuard = false);

    bool createTable(const QString &name, const QList<IsamColumn> &columns) override;
    bool appendRow(const QList<QVariant> &values) override;

    static void appendQuoted(QByteArray &out, const QString &text);
    // Whether a spreadsheet program would read the text as a formula.
    static bool looksLikeFormula(const QString &text);
    // Whether a number column's text is a number as the exports write one
    // (written without quotes), rather than a text the column holds.
    static bool plainNumber(const QString &text);

private:
    bool m_formulaGuard;
    QList<QVariant> m_row;
};
