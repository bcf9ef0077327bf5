#pragma once
// The pieces of VB's Format that its files share.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace omb::vbformat {

// One token of a user-defined format: a placeholder/command character or literal text.
struct Tok
{
    bool literal;
    QString text;
};

// Splits a format at ';' outside quotes and escapes.
QStringList splitSections(const QString &format);
QList<Tok> tokenize(const QString &section);
bool isDigitPlaceholder(const Tok &t);

// A number through one section of a user-defined number format.
QString formatNumberSection(double value, const QString &section, bool withSign);
// A number as VB prints it without a format: a Double's fifteen significant
// digits, or a Single's seven.
QString plainNumber(double v, int significant = 15);
// Infinity and NaN, which have no digits for a format to show: one form in every format.
QString nonFiniteText(double v);

QString formatDate(const QDateTime &dt, const QString &section, bool hasDate, bool hasTime);
// A date as VB prints it without a format: its date, its time, or both.
QString generalDate(const QDateTime &dt, bool hasDate, bool hasTime);

} // namespace omb::vbformat
