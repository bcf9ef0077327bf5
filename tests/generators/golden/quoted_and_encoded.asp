<%
SET con1 = server.createobject("ADODB.Connection")
SET cmd1 = server.createobject("ADODB.Command")
SET RS= server.createobject("ADODB.Recordset")
'Declare Totals  
  DIM V_Order_No_Total 
  V_Order_No_Total = 0 


Function Format_Order_No(V)
	Dim FV
	FV=V
	IF IsNull(FV) Then
	  FV = 0
	End If
	FV = CDbl(FV)
	FV = FormatNumber(FV,0,0,0,0) 
	Format_Order_No = FV
End Function



'Begin Main Code
' Get Parms
PARM_1 = Request("day""x")
' Fixup/Default parameters
IF isempty(PARM_1) THEN 
     PARM_1 = #12/12/2026 20:14:42#
END IF
' The password is not kept in this page: set Application("ConnectionPassword") in global.asa
con1.OPEN "DSN=DO400;UID=DOVAR;PWD=" & Application("ConnectionPassword")
cmd1.activeconnection = con1
cmd1.CommandText = "select ""Order No"", NOTE" & vbCrLf & "from ORDERS" & vbCrLf & "where NOTE <> 'say ""hi""' and DAY = ?"
cmd1.Parameters.Refresh
cmd1.Parameters(0).Value = PARM_1
rs.cachesize = 100
rs.OPEN cmd1
%>
<html>

<head>
<meta http-equiv="Content-Language" content="en-us">
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<meta NAME="GENERATOR" content="Ombrix 4.0">
<title>Sales &lt;script&gt;alert(1)&lt;/script&gt;</title>
<link rel="stylesheet" TYPE="text/css" href="/a.css&quot; onload=&quot;x">
</head>

<body>
<div align="center">
  <TABLE border="1">
    <tr>
      <th colspan="3" align="center">

<br>Put Title Here<br></th></tr>
<tr>
     <th>Order No</th>
     <th>&lt;b&gt;Note&lt;/b&gt; &amp; &quot;more&quot;</th>
     <th>Order-No</th>
</tr>
<%while not rs.eof
  V_Order_No = rs.fields("Order No").value
If Isnull(V_Order_No) Then
    V_Order_No = 0
End if
  V_Order_No_Total = V_Order_No_Total + V_Order_No 
  V_NOTE = rs.fields("NOTE").value
  V_Order_No_2 = rs.fields("Order-No").value
%>
 <tr>
<td align="Default"> <%=Format_Order_No(V_Order_No)%></td>
<td align="Default"> <%=Server.HTMLEncode(V_NOTE & "")%></td>
<td align="Default"> <%=Server.HTMLEncode(V_Order_No_2 & "")%></td>
</tr>
<%rs.movenext
Wend 
rs.close
set cmd1=nothing
set con1=nothing
%>
<tr>
  <td> <%=Format_Order_No(V_Order_No_Total)%></td>
  <td>&nbsp;</td>
  <td>&nbsp;</td>
</tr>
  </TABLE>
</div>
</body>
</html>