Dim Cmd1 as new ADODB.Command
Cmd1.CommandText = "{Call DEMOLIB.NOPARMS ()}"

