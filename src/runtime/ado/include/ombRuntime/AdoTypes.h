#pragma once
#include <QString>
#include <ombRuntime/RuntimeExport.h>

// ADO's enumerations with their ADO values, so that code written against ADO
// reads the same here, and the one place where ODBC SQL types become ADO types.
//
// Numbered errors are raised as OmbError with the HRESULT of ADO or of the OLE DB
// provider as a signed 32-bit number, the way VB's Err.Number shows them.

enum AdoDataType : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adDBFileTime = 137,
    adPropVariant = 138,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

enum AdoFieldAttribute : long {
    adFldUnspecified = -1,
    adFldMayDefer = 0x2,
    adFldUpdatable = 0x4,
    adFldUnknownUpdatable = 0x8,
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
    adFldRowID = 0x100,
    adFldRowVersion = 0x200,
    adFldCacheDeferred = 0x1000,
    adFldIsChapter = 0x2000,
    adFldNegativeScale = 0x4000,
    adFldKeyColumn = 0x8000,
    adFldIsRowURL = 0x10000,
    adFldIsDefaultStream = 0x20000,
    adFldIsCollection = 0x40000,
};

enum AdoCursorLocation : int { adUseNone = 1, adUseServer = 2, adUseClient = 3 };

enum AdoCursorType : int {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum AdoLockType : int {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

enum AdoObjectState : int {
    adStateClosed = 0,
    adStateOpen = 1,
    adStateConnecting = 2,
    adStateExecuting = 4,
    adStateFetching = 8
};

enum AdoEditMode : int { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };

enum AdoCommandType : int {
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adCmdFile = 256,
    adCmdTableDirect = 512,
};

enum AdoParameterDirection : int {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};

enum AdoParameterAttribute : long { adParamSigned = 16, adParamNullable = 64, adParamLong = 128 };

enum AdoIsolationLevel : long {
    adXactUnspecified = -1,
    adXactChaos = 16,
    adXactReadUncommitted = 256,
    adXactBrowse = 256,
    adXactCursorStability = 4096,
    adXactReadCommitted = 4096,
    adXactRepeatableRead = 65536,
    adXactSerializable = 1048576,
    adXactIsolated = 1048576,
};

enum AdoPropertyAttribute : long {
    adPropNotSupported = 0,
    adPropRequired = 1,
    adPropOptional = 2,
    adPropRead = 512,
    adPropWrite = 1024,
};

enum AdoSchema : int {
    adSchemaColumns = 4,
    adSchemaIndexes = 12,
    adSchemaProcedures = 16,
    adSchemaSchemata = 17,
    adSchemaTables = 20,
    adSchemaForeignKeys = 27,
    adSchemaPrimaryKeys = 28,
    adSchemaProcedureParameters = 26,
    adSchemaDBInfoLiterals = 31,
    adSchemaFunctions = 40,
};

enum AdoPersistFormat : int { adPersistADTG = 0, adPersistXML = 1 };

// Record counts and positions that ADO reports as "unknown".
constexpr long adUnknown = -1;

namespace AdoErrorCode {
// Provider (OLE DB) results.
constexpr long E_FAIL = static_cast<qint32>(0x80004005u);
constexpr long DB_E_ERRORSINCOMMAND = static_cast<qint32>(0x80040E14u);
constexpr long DB_E_ERRORSOCCURRED = static_cast<qint32>(0x80040E21u);
constexpr long DB_E_ABORTLIMITREACHED = static_cast<qint32>(0x80040E31u);
constexpr long DB_E_NOTSUPPORTED = static_cast<qint32>(0x80040E53u);
constexpr long DB_E_PARAMUNAVAILABLE = static_cast<qint32>(0x80040E51u);
constexpr long DB_E_INTEGRITYVIOLATION = static_cast<qint32>(0x80040E2Fu);
constexpr long DB_SEC_E_AUTH_FAILED = static_cast<qint32>(0x80040E4Du);
constexpr long DB_E_NOTABLE = static_cast<qint32>(0x80040E37u);
// ADO's own errors (VB shows them as 3021, 3265, ... ORed into 0x800A0000).
constexpr long adErrNoCurrentRecord = static_cast<qint32>(0x800A0BCDu); // 3021
constexpr long adErrItemNotFound = static_cast<qint32>(0x800A0CC1u); // 3265
constexpr long adErrObjectInCollection = static_cast<qint32>(0x800A0D27u); // 3367
constexpr long adErrInvalidArgument = static_cast<qint32>(0x800A0BB9u); // 3001
constexpr long adErrFeatureNotAvailable = static_cast<qint32>(0x800A0CB3u); // 3251
constexpr long adErrObjectClosed = static_cast<qint32>(0x800A0E78u); // 3704
constexpr long adErrObjectOpen = static_cast<qint32>(0x800A0E79u); // 3705
constexpr long adErrProviderNotFound = static_cast<qint32>(0x800A0E7Au); // 3706
constexpr long adErrInvalidConnection = static_cast<qint32>(0x800A0E7Du); // 3709
constexpr long adErrDataConversion = static_cast<qint32>(0x800A0D5Cu); // 3421
constexpr long adErrOperationCancelled = static_cast<qint32>(0x800A0E80u); // 3712
} // namespace AdoErrorCode

namespace AdoTypes {

// The ADO type of a column or parameter that ODBC describes by SQL type.
// typeName is the driver's own type name (SQL_DESC_TYPE_NAME / TYPE_NAME), used
// only to recognise drivers that report a type as another one (PostgreSQL's
// booleans come as VARCHAR(5) under BoolsAsChar).
OMB_RUNTIME_EXPORT int fromOdbc(int sqlType, bool isUnsigned = false, const QString &typeName = QString());

// The ODBC SQL type that carries an ADO type to a driver (parameters, DDL-free
// inserts into tables).
OMB_RUNTIME_EXPORT int toOdbc(int adoType);

// Fixed-size types, for the adFldFixed flag and the defined size ADO reports.
OMB_RUNTIME_EXPORT bool isFixedLength(int adoType);
OMB_RUNTIME_EXPORT bool isLong(int adoType);
// Character data: char and varchar, their wide and their long forms.
OMB_RUNTIME_EXPORT bool isCharacter(int adoType);
// ADO's defined size of a fixed type in bytes (int 4, double 8, timestamp 16, ...), 0 otherwise.
OMB_RUNTIME_EXPORT long fixedSize(int adoType);

// The name of the ADO type constant ("adInteger", "adVarChar", ...); "adEmpty"
// for 0 and 10, "Not Defined!" for a code ADO does not define.
OMB_RUNTIME_EXPORT QString constantName(int adoType);

} // namespace AdoTypes
