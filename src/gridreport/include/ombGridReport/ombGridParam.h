#pragma once
#include <ombGridReport/ombGridReportExport.h>
#include <ombGridReport/ombPromptTypes.h>

#include <QString>
#include <QVariant>

// The XML form is read and written through pugixml; callers of the node
// functions include <pugixml.hpp> themselves.
namespace pugi {
class xml_node;
}

// One parameter prompt of a grid report: the command's parameter, how the user
// is asked for it and its current value.
class OMB_GRIDREPORT_EXPORT ombGridParam
{
public:
    ombGridParam() = default;

    QString PromptSQLStmt() const { return m_promptSqlStmt; }
    void setPromptSQLStmt(const QString &value) { m_promptSqlStmt = value; }
    QString PromptList() const { return m_promptList; }
    void setPromptList(const QString &value) { m_promptList = value; }
    QString FormatString() const { return m_formatString; }
    void setFormatString(const QString &value) { m_formatString = value; }
    // Precision; for types that are neither numbers nor dates also the longest text accepted.
    qint32 ParmPrec() const { return m_parmPrec; }
    void setParmPrec(qint32 value) { m_parmPrec = value; }
    qint32 ParmLen() const { return m_parmLen; }
    void setParmLen(qint32 value) { m_parmLen = value; }
    qint32 NumericScale() const { return m_numericScale; }
    void setNumericScale(qint32 value) { m_numericScale = value; }
    ombPromptTypes PromptType() const { return m_promptType; }
    void setPromptType(ombPromptTypes value) { m_promptType = value; }
    // 0-based position in the command's parameters.
    qint32 ParmOffset() const { return m_parmOffset; }
    void setParmOffset(qint32 value) { m_parmOffset = value; }
    // Any value, a database NULL (omb::dbNull()) or an object included.
    QVariant ParmValue() const { return m_parmValue; }
    void setParmValue(const QVariant &value) { m_parmValue = value; }
    // ADO type code.
    qint32 DataType() const { return m_dataType; }
    void setDataType(qint32 value) { m_dataType = value; }
    QString ParamDesc() const { return m_paramDesc; }
    void setParamDesc(const QString &value) { m_paramDesc = value; }
    QString ParamName() const { return m_paramName; }
    void setParamName(const QString &value) { m_paramName = value; }

    // Whether a value the user typed suits the parameter: a number for the
    // numeric types, a date for the date and time-stamp types, otherwise a text
    // no longer than MaxTextLength (0: no limit is known). On false msgBack
    // holds the reason; on true it is left alone.
    bool ValueOK(const QVariant &inValue, QString &msgBack) const;
    // The longest text the parameter takes: the size (ParmLen) of a character
    // or byte parameter, the precision of any other; 0 when unknown.
    qint32 MaxTextLength() const;

    static QString NodeName() { return QStringLiteral("ombPrompt"); }
    QString XML() const;
    bool setXML(const QString &text);
    pugi::xml_node CreateNode(pugi::xml_node parent) const;
    // ParmValue always comes back as text.
    void LoadNode(const pugi::xml_node &node);
    static QString GetNodeText(const pugi::xml_node &parent, const QString &childName);

    static bool isNumericType(qint32 adoType);
    static bool isDateType(qint32 adoType);
    // Character and byte types, whose size is a length.
    static bool isLengthType(qint32 adoType);

private:
    QString m_promptSqlStmt;
    QString m_promptList;
    QString m_formatString;
    qint32 m_parmPrec = 0;
    qint32 m_parmLen = 0;
    qint32 m_numericScale = 0;
    ombPromptTypes m_promptType = ombPromptTypeValue;
    qint32 m_parmOffset = 0;
    QVariant m_parmValue;
    qint32 m_dataType = 0;
    QString m_paramDesc;
    QString m_paramName;
};
