#include "GridReportRun.h"

#include <ombGridReport/ombGridParam.h>
#include <ombGridReport/ombGridReport.h>
#include <ombRuntime/AdoParameter.h>
#include <ombRuntime/AdoParameters.h>
#include <ombRuntime/AdoTypes.h>
#include <ombRuntime/OmbError.h>

AdoCommandPtr GridReportRun::makeCommand(const ombGridReport &report, const AdoConnectionPtr &connection)
{
    auto command = AdoCommand::create();
    command->setActiveConnection(connection);
    command->setCommandText(report.SQLStatement());
    command->setCommandType(adCmdText);
    command->setPrepared(true);
    if (const auto prompts = report.Prompts()) {
        for (const ombGridParamPtr &prompt : *prompts) {
            AdoParameterPtr p = command->CreateParameter(
                prompt->ParamName(), prompt->DataType(), adParamInput, parameterSize(*prompt), prompt->ParmValue());
            // Precision and scale go as they are: a precision of 300 stays 300.
            p->setPrecision(prompt->ParmPrec());
            p->setNumericScale(prompt->NumericScale());
            command->Parameters().Append(p);
        }
    }
    return command;
}

AdoRecordsetPtr GridReportRun::open(const ombGridReport &report, const AdoConnectionPtr &connection)
{
    const AdoCommandPtr command = makeCommand(report, connection);
    auto rs = std::make_shared<AdoRecordset>();
    rs->setCacheSize(CacheSize);
    rs->Open(command);
    return rs;
}

long GridReportRun::parameterSize(const ombGridParam &prompt)
{
    if (ombGridParam::isNumericType(prompt.DataType()))
        return prompt.ParmLen();
    return prompt.ParmLen() > 0 ? prompt.ParmLen() : prompt.ParmPrec();
}

QString GridReportRun::failureText(const std::exception &failure, const AdoConnectionPtr &connection)
{
    if (connection && connection->Errors().Count() > 0)
        return connection->Errors().Item(0).Description();
    if (const auto *e = dynamic_cast<const OmbError *>(&failure))
        return e->description();
    return QString::fromLocal8Bit(failure.what());
}
