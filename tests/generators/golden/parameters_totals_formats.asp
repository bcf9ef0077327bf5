<%
SET con1 = server.createobject("ADODB.Connection")
SET cmd1 = server.createobject("ADODB.Command")
SET RS= server.createobject("ADODB.Recordset")
'Declare Totals  
  DIM V_QTY_Total 
  V_QTY_Total = 0 


Function Format_QTY(V)
	Dim FV
	FV=V
	IF IsNull(FV) Then
	  FV = 0
	End If
	FV = CDbl(FV)
	FV = FormatNumber(FV,2,0,0,-1) 
	Format_QTY = FV
End Function

Function Format_PRICE(V)
	Dim FV
	FV=V
	IF IsNull(FV) Then
	  FV = 0
	End If
	FV = CDbl(FV)
	FV = FormatNumber(FV,3,-1,-1,-1) 
	If V < 0 Then
	   FV = "<font color=""#FF0000"">" & FV & "</font>"
	End If
	Format_PRICE = FV
End Function



'Begin Main Code
' Get Parms
PARM_1 = Request("MinQty")
PARM_2 = Request("Region")
' Fixup/Default parameters
IF isempty(PARM_1) THEN 
     PARM_1 = 0
END IF
con1.OPEN "DSN=Sales"
cmd1.activeconnection = con1
cmd1.CommandText = "select NAME, QTY, PRICE from ORDERS where QTY > ? and REGION = ?"
cmd1.Parameters.Refresh
cmd1.Parameters(0).Value = PARM_1
cmd1.Parameters(1).Value = PARM_2
rs.cachesize = 100
rs.OPEN cmd1
%>
<html>

<head>
<meta http-equiv="Content-Language" content="en-us">
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<meta NAME="GENERATOR" content="Ombrix 4.0">
<title>My Title</title>
<link rel="stylesheet" TYPE="text/css" href="/MyCss.css">
</head>

<body>
<div align="center">
  <TABLE border="1">
    <tr>
      <th colspan="3" align="center">

<br>Put Title Here<br></th></tr>
<tr>
     <th>NAME</th>
     <th>QTY</th>
     <th>Unit Price</th>
</tr>
<%while not rs.eof
  V_NAME = rs.fields("NAME").value
  V_QTY = rs.fields("QTY").value
If Isnull(V_QTY) Then
    V_QTY = 0
End if
  V_QTY_Total = V_QTY_Total + V_QTY 
  V_PRICE = rs.fields("PRICE").value
%>
 <tr>
<td align="Default"> <%=Server.HTMLEncode(V_NAME & "")%></td>
<td align="Default"> <%=Format_QTY(V_QTY)%></td>
<td align="Right"> <%=Format_PRICE(V_PRICE)%></td>
</tr>
<%rs.movenext
Wend 
rs.close
set cmd1=nothing
set con1=nothing
%>
<tr>
  <td>&nbsp;</td>
  <td> <%=Format_QTY(V_QTY_Total)%></td>
  <td>&nbsp;</td>
</tr>
  </TABLE>
</div>
</body>
</html>