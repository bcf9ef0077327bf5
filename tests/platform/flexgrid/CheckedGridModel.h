#pragma once
#include "FlexGridModel.h"

#include <QAbstractItemModelTester>

namespace omb {

// A grid model that QAbstractItemModelTester checks, fatally, from its first
// change to its last, so that a test of any grid operation also proves the
// item model stays consistent through it.
class CheckedGridModel : public FlexGridModel
{
public:
    CheckedGridModel()
        : m_tester(this, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
    }

private:
    QAbstractItemModelTester m_tester;
};

} // namespace omb
