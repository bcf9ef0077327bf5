<%
SET con1 = server.createobject("ADODB.Connection")
SET cmd1 = server.createobject("ADODB.Command")
SET RS= server.createobject("ADODB.Recordset")
'Declare Totals  




'Begin Main Code
con1.OPEN "DSN=Sales"
cmd1.activeconnection = con1
cmd1.CommandText = "select NAME, CITY from CUSTOMERS"
rs.cachesize = 100
rs.OPEN cmd1
%>
<html>

<head>
<meta http-equiv="Content-Language" content="en-us">
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<meta NAME="GENERATOR" content="Ombrix 4.0">
<title>My Title</title>
</head>

<body>
<div align="center">
  <TABLE border="1">
    <tr>
      <th colspan="2" align="center">

<br>Put Title Here<br></th></tr>
<tr>
     <th>NAME</th>
     <th>CITY</th>
</tr>
<%while not rs.eof
  V_NAME = rs.fields("NAME").value
  V_CITY = rs.fields("CITY").value
%>
 <tr>
<td align="Default"> <%=Server.HTMLEncode(V_NAME & "")%></td>
<td align="Default"> <%=Server.HTMLEncode(V_CITY & "")%></td>
</tr>
<%rs.movenext
Wend 
rs.close
set cmd1=nothing
set con1=nothing
%>
<tr>
  <td>&nbsp;</td>
  <td>&nbsp;</td>
</tr>
  </TABLE>
</div>
</body>
</html>