Dim Cmd1 as new ADODB.Command
Cmd1.CommandText = "{Call DEMOLIB.EVERYKIND (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)}"

Cmd1.parameters.append Cmd1.createparameter("CUST_NO",adInteger,adParamInput, ,0)
Cmd1.parameters.append Cmd1.createparameter("CUST_NAME",adChar,adParamOutput,30,space(30))
Cmd1.parameters.append Cmd1.createparameter("AMOUNT",adDecimal,adParamInputOutput,9,0)
Cmd1.parameters("AMOUNT").Precision = 9
Cmd1.parameters("AMOUNT").NumericScale = 2
Cmd1.parameters.append Cmd1.createparameter("P3",adVarChar,adParamInput,20,space(20))
Cmd1.parameters.append Cmd1.createparameter("FACTOR",adNumeric,adParamInput,7,0)
Cmd1.parameters("FACTOR").Precision = 7
Cmd1.parameters("FACTOR").NumericScale = 3
Cmd1.parameters.append Cmd1.createparameter("STAMP",adDBTimeStamp,adParamOutput, ,NOW())
Cmd1.parameters.append Cmd1.createparameter("WHEN",adDate,adParamInputOutput, ,cdate("01/01/2000"))
Cmd1.parameters.append Cmd1.createparameter("AT_TIME",adDBTime,adParamInput, ,TIME())
Cmd1.parameters.append Cmd1.createparameter("RATE",adDouble,adParamOutput, ,0)
Cmd1.parameters.append Cmd1.createparameter("SMALL",adSmallInt,adParamInput, ,0)
Cmd1.parameters.append Cmd1.createparameter("BIG",adBigInt,adParamInput, ,0)
Cmd1.parameters.append Cmd1.createparameter("REALV",adSingle,adParamInput, ,0)
Cmd1.parameters.append Cmd1.createparameter("NOTE",adLongVarChar,adParamInput)
Cmd1.parameters.append Cmd1.createparameter("PICTURE",adLongVarBinary,adParamInput)
Cmd1.parameters.append Cmd1.createparameter("G1",adBinary,adParamInputOutput,10,space(10))
Cmd1.parameters.append Cmd1.createparameter("G2",adVarBinary,adParamInput,12,space(12))
Cmd1.parameters.append Cmd1.createparameter("LINK",adVariant,adParamInput)
