#pragma once
#include "IProcedureCallConsent.h"

// Asks the user through UserPrompt, showing the statement, whether to call
// the procedure now; No is the answer a box left without one gives.
class ProcedureCallConsent : public IProcedureCallConsent
{
public:
    bool allowCall(const QString &statement, const QString &why) override;
};
