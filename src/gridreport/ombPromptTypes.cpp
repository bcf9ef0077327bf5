#include <ombGridReport/ombPromptTypes.h>

#include <QStringList>

namespace {
const char *const kCaptions[]
    = { "Value", "List", "List of Values", "Date Picker", "List from DB", "List/Value from DB" };
}

QString ombPromptTypeCaption(qint32 promptType)
{
    if (promptType < ombPromptTypeValue || promptType > ombPromptTypeDBListValue)
        return QString();
    return QString::fromLatin1(kCaptions[promptType]);
}

QString ombPromptTypeComboList()
{
    QStringList items;
    for (qint32 i = ombPromptTypeValue; i <= ombPromptTypeDBListValue; ++i)
        items << QStringLiteral("#%1;%2").arg(i).arg(ombPromptTypeCaption(i));
    return items.join(QLatin1Char('|'));
}
