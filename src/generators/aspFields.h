#pragma once
#include <QString>
#include <QtGlobal>

// The page settings of one field of the page wizard's result: its heading, its
// cell alignment, whether it is totalled and how a number is formatted. The
// check settings hold a check box's value: 0 unticked, 1 ticked.
class aspFields
{
public:
    QString Alignment = QStringLiteral("Default");
    QString vAlignment = QStringLiteral("Default");
    QString Name;
    QString Heading;
    qint32 TotalDef = 0;
    // The ADO type code of the field in the wizard's result.
    qint32 FieldType = 0;
    qint16 ParenNegatives = 0;
    qint16 ColorNegatives = 0;
    qint16 GroupDigits = 0;
    qint16 LeadingZeros = 0;
    qint16 Decimals = 0;
    quint32 NegativeColor = 255;
    qint32 NoWrap = 0;
    qint32 Bold = 0;
    qint32 Italic = 0;
    QString DisplayWidth;
    QString HTMLTag;

    // True for a numeric field: the page shows it through its formatting function.
    bool FunctionRequired() const;
    // The VBScript function Format_<identifier> of a numeric field, ending with
    // an empty line; empty for any other field. identifier defaults to the
    // trimmed name.
    QString FormatFunction(const QString &identifier = QString()) const;
};
