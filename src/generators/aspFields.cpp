#include "aspFields.h"

#include "AdoHelpers.h"
#include "PageScriptText.h"

#include <QStringList>

bool aspFields::FunctionRequired() const
{
    return AdoHelpers::isNumericType(FieldType);
}

QString aspFields::FormatFunction(const QString &identifier) const
{
    if (!FunctionRequired())
        return QString();
    const QString n = identifier.isEmpty() ? PageScriptText::identifierPart(Name) : identifier;
    const auto flag = [](qint16 on) { return on == 1 ? QStringLiteral("-1") : QStringLiteral("0"); };
    QStringList lines;
    lines << QStringLiteral("Function Format_%1(V)").arg(n);
    lines << QStringLiteral("\tDim FV");
    lines << QStringLiteral("\tFV=V");
    lines << QStringLiteral("\tIF IsNull(FV) Then");
    lines << QStringLiteral("\t  FV = 0");
    lines << QStringLiteral("\tEnd If");
    lines << QStringLiteral("\tFV = CDbl(FV)");
    lines << QStringLiteral("\tFV = FormatNumber(FV,%1,%2,%3,%4) ")
                 .arg(QString::number(Decimals), flag(LeadingZeros), flag(ParenNegatives), flag(GroupDigits));
    if (ColorNegatives == 1) {
        lines << QStringLiteral("\tIf V < 0 Then");
        lines << QStringLiteral("\t   FV = \"<font color=\"\"#FF0000\"\">\" & FV & \"</font>\"");
        lines << QStringLiteral("\tEnd If");
    }
    lines << QStringLiteral("\tFormat_%1 = FV").arg(n);
    lines << QStringLiteral("End Function");
    lines << QString();
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
