/*
 * Maps a column pair's link type to its comparison operator, padded with blanks; any value outside
 * the six known types is written as equality.
 */
#include <ombQueryWizard/ombQWJoinColumn.h>

QString ombQWJoinColumn::LinkExpressionText() const
{
    switch (LinkExpression) {
    case ombQWLinkTypeEqual:
        return QStringLiteral(" = ");
    case ombQWLinkTypeNotEqual:
        return QStringLiteral(" <> ");
    case ombQWLinkTypeGreaterThan:
        return QStringLiteral(" > ");
    case ombQWLinkTypeGreaterEqual:
        return QStringLiteral(" >= ");
    case ombQWLinkTypeLessThan:
        return QStringLiteral(" < ");
    case ombQWLinkTypeLessEqual:
        return QStringLiteral(" <= ");
    }
    return QStringLiteral(" = ");
}
