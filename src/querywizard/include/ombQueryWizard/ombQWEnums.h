#pragma once
#include <cstdint>

// The enumerations of the query model, with the values its callers store.
enum ombQWObjTypes : std::int32_t { ombTable = 0, ombQuery = 1, ombJoinAggregate = 2 };

enum ombQWJoinTypes : std::int32_t {
    ombQWInnerJoin = 0,
    ombQWLeftOuterJoin = 1,
    ombQWExceptionJoin = 2,
    ombQWCrossJoin = 3,
};

enum ombQWLinkTypes : std::int32_t {
    ombQWLinkTypeEqual = 0,
    ombQWLinkTypeNotEqual = 1,
    ombQWLinkTypeGreaterThan = 2,
    ombQWLinkTypeGreaterEqual = 3,
    ombQWLinkTypeLessThan = 4,
    ombQWLinkTypeLessEqual = 5,
};

enum ombQWGroupOperEnums : std::int32_t {
    ombQWGroupNone = 0,
    ombQWGroupBy = 1,
    ombQWSum = 2,
    ombQWStdDev = 3,
    ombQWMin = 4,
    ombQWMax = 5,
    ombqwVariance = 6,
    ombQWCount = 7,
    ombQWCountDistinct = 8,
    ombQWAverage = 9,
};

enum ombQWDCSortOrderEnums : std::int32_t {
    ombqwDSSortNone = 0,
    ombQWDCSortAscending = 1,
    ombqwDSSortDescending = 2,
};

// Scoped: its second constant has the name of the expression class.
enum class sqlQWDisplayColumnTypes : std::int32_t { sqlQWTableColumn = 0, ombQWExpression = 1 };

enum ombQWInterfaceTypeEnum : std::int32_t { ombQWITAccess = 0, ombQWITSQL = 1 };
