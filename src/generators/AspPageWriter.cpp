/*
 * Turns the wizard's settings into the text of one server page, built as a list of lines.
 * identifiers runs first, and its result is indexed in step with PrintFields. That index names
 * each field's V_ value, its V_..._Total sum and its Format_ function in every part of the page.
 * The page's script declares the totals and writes the format functions. It then reads and
 * defaults the parameters, opens the command, loops over the rows adding to the totals, and ends
 * with a totals row.
 */
#include "AspPageWriter.h"

#include "PageScriptText.h"
#include <ombRuntime/AdoTypes.h>

#include <QRegularExpression>
#include <QSet>

using PageScriptText::html;
using PageScriptText::vbString;

// Uniqueness is checked on the upper-cased form because VBScript identifiers ignore case. If
// identifierPart gives "Amount", "amount" and "Amount_2" for three fields, the result is "Amount",
// then "amount_2", then "Amount_2_2", because "AMOUNT_2" is already taken.
QStringList AspPageWriter::identifiers(const AspPageSettings &settings)
{
    QStringList result;
    QSet<QString> taken;
    for (const auto &field : settings.PrintFields) {
        const QString base = PageScriptText::identifierPart(field->Name);
        QString id = base;
        // Counting starts at 2, so the first name keeps no suffix and the first clash gets "_2".
        for (int n = 2; taken.contains(id.toUpper()); ++n)
            id = base + QLatin1Char('_') + QString::number(n);
        taken.insert(id.toUpper());
        result << id;
    }
    return result;
}

QString AspPageWriter::defaultExpression(const AspPageSettings::Parameter &parameter)
{
    // Accepts text that starts with a digit and holds only digits, slashes, colons, dots, dashes
    // and spaces, with an optional AM or PM at the end.
    static const QRegularExpression dateText(QStringLiteral("^[0-9][0-9/:.\\- ]*( ?[AaPp][Mm])?$"));
    const bool dateType = parameter.AdoType == adDate || parameter.AdoType == adDBDate || parameter.AdoType == adDBTime
        || parameter.AdoType == adDBTimeStamp;
    const QString text = parameter.Default.trimmed();
    // With adDate and " 1/2/2003 ", this returns "#1/2/2003#". The same text on a non-date type,
    // or "Date()" on a date type, falls through unchanged. The wrapped form uses the trimmed text,
    // while the fall-through returns Default untrimmed.
    if (dateType && dateText.match(text).hasMatch())
        return QLatin1Char('#') + text + QLatin1Char('#');
    return parameter.Default;
}

QString AspPageWriter::write(const AspPageSettings &s)
{
    // ids[f] belongs to fields[f] throughout the page.
    const QStringList ids = identifiers(s);
    const auto &fields = s.PrintFields;
    const qsizetype n = s.Parameters.size();
    QStringList out;

    out << QStringLiteral("<%");
    out << QStringLiteral("SET con1 = server.createobject(\"ADODB.Connection\")");
    out << QStringLiteral("SET cmd1 = server.createobject(\"ADODB.Command\")");
    out << QStringLiteral("SET RS= server.createobject(\"ADODB.Recordset\")");
    out << QStringLiteral("'Declare Totals  ");
    for (qsizetype f = 0; f < fields.size(); ++f) {
        // TotalDef > 0 decides three places: this declaration, the sum in the row loop and the
        // totals cell. All three must use the same test.
        if (fields[f]->TotalDef > 0) {
            out << QStringLiteral("  DIM V_%1_Total ").arg(ids[f]);
            out << QStringLiteral("  V_%1_Total = 0 ").arg(ids[f]);
        }
    }
    out << QString() << QString();
    QString functions;
    for (qsizetype f = 0; f < fields.size(); ++f)
        if (fields[f]->FunctionRequired())
            functions += fields[f]->FormatFunction(ids[f]);
    // Each function ends with its own line end and empty line.
    if (!functions.isEmpty()) {
        // Dropping the last two characters removes the final line end, since the join adds one
        // after this entry.
        functions.chop(2);
        out << functions;
    }
    out << QString() << QString();
    out << QStringLiteral("'Begin Main Code");
    if (n > 0) {
        out << QStringLiteral("' Get Parms");
        for (qsizetype i = 1; i <= n; ++i)
            out << QStringLiteral("PARM_%1 = Request(%2)").arg(i).arg(vbString(s.Parameters[i - 1].Source.trimmed()));
        out << QStringLiteral("' Fixup/Default parameters");
        for (qsizetype i = 1; i <= n; ++i) {
            const AspPageSettings::Parameter &p = s.Parameters[i - 1];
            // A parameter with no default gets no fixup block, so an absent request value stays
            // empty.
            if (p.Default.isEmpty())
                continue;
            out << QStringLiteral("IF isempty(PARM_%1) THEN ").arg(i);
            out << QStringLiteral("     PARM_%1 = %2").arg(i).arg(defaultExpression(p));
            out << QStringLiteral("END IF");
        }
    }
    if (PageScriptText::hasPassword(s.ConnectionText))
        out << QStringLiteral("' The password is not kept in this page: set Application(\"%1\") in global.asa")
                   .arg(PageScriptText::passwordVariable());
    out << QStringLiteral("con1.OPEN ") + PageScriptText::connectionExpression(s.ConnectionText);
    out << QStringLiteral("cmd1.activeconnection = con1");
    out << QStringLiteral("cmd1.CommandText = ") + vbString(s.CommandText);
    if (n > 0) {
        // Refresh asks the provider for the statement's parameters before values are set by
        // position.
        out << QStringLiteral("cmd1.Parameters.Refresh");
        for (qsizetype i = 1; i <= n; ++i)
            out << QStringLiteral("cmd1.Parameters(%1).Value = PARM_%2").arg(i - 1).arg(i);
    }
    out << QStringLiteral("rs.cachesize = 100");
    out << QStringLiteral("rs.OPEN cmd1");
    out << QStringLiteral("%>");
    out << QStringLiteral("<html>");
    out << QString();
    out << QStringLiteral("<head>");
    out << QStringLiteral("<meta http-equiv=\"Content-Language\" content=\"en-us\">");
    out << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">");
    out << QStringLiteral("<meta NAME=\"GENERATOR\" content=\"Ombrix 4.0\">");
    out << QStringLiteral("<title>") + html(s.PageTitle.trimmed()) + QStringLiteral("</title>");
    if (s.UseStyleSheet)
        out << QStringLiteral("<link rel=\"stylesheet\" TYPE=\"text/css\" href=\"%1\">")
                   .arg(html(s.StyleSheet.trimmed()));
    out << QStringLiteral("</head>");
    out << QString();
    out << QStringLiteral("<body>");
    out << QStringLiteral("<div align=\"center\">");
    out << QStringLiteral("  <TABLE border=\"1\">");
    out << QStringLiteral("    <tr>");
    // The title cell spans every field column.
    out << QStringLiteral("      <th colspan=\"%1\" align=\"center\">").arg(fields.size());
    out << QString();
    out << QStringLiteral("<br>Put Title Here<br></th></tr>");
    out << QStringLiteral("<tr>");
    for (const auto &field : fields)
        out << QStringLiteral("     <th>") + html(field->Heading) + QStringLiteral("</th>");
    out << QStringLiteral("</tr>");
    // The loop opens in this script block and closes with Wend in a later one. The HTML row
    // written in between is therefore emitted once per record.
    out << QStringLiteral("<%while not rs.eof");
    for (qsizetype f = 0; f < fields.size(); ++f) {
        const QString &id = ids[f];
        out << QStringLiteral("  V_%1 = rs.fields(%2).value").arg(id, vbString(fields[f]->Name));
        if (fields[f]->TotalDef > 0) {
            // Only totalled fields replace Null with 0, so the running total does not become Null.
            out << QStringLiteral("If Isnull(V_%1) Then").arg(id);
            out << QStringLiteral("    V_%1 = 0").arg(id);
            out << QStringLiteral("End if");
            out << QStringLiteral("  V_%1_Total = V_%1_Total + V_%1 ").arg(id);
        }
    }
    out << QStringLiteral("%>");
    out << QStringLiteral(" <tr>");
    for (qsizetype f = 0; f < fields.size(); ++f) {
        const QString &id = ids[f];
        const QString cell = fields[f]->FunctionRequired()
            ? QStringLiteral(" <%=Format_%1(V_%1)%></td>").arg(id)
            : QStringLiteral(" <%=Server.HTMLEncode(V_%1 & \"\")%></td>").arg(id);
        out << QStringLiteral("<td align=\"%1\">").arg(html(fields[f]->Alignment)) + cell;
    }
    out << QStringLiteral("</tr>");
    out << QStringLiteral("<%rs.movenext");
    out << QStringLiteral("Wend ");
    // The recordset is closed before the totals row, which only reads the V_..._Total variables.
    out << QStringLiteral("rs.close");
    out << QStringLiteral("set cmd1=nothing");
    out << QStringLiteral("set con1=nothing");
    out << QStringLiteral("%>");
    out << QStringLiteral("<tr>");
    for (qsizetype f = 0; f < fields.size(); ++f) {
        const QString &id = ids[f];
        // A field without a total still gets a cell, so the row keeps one cell per column.
        QString cell = QStringLiteral("&nbsp;");
        if (fields[f]->TotalDef > 0)
            cell = fields[f]->FunctionRequired() ? QStringLiteral(" <%=Format_%1(V_%1_Total)%>").arg(id)
                                                 : QStringLiteral("<%=V_%1_Total%>").arg(id);
        out << QStringLiteral("  <td>") + cell + QStringLiteral("</td>");
    }
    out << QStringLiteral("</tr>");
    out << QStringLiteral("  </TABLE>");
    out << QStringLiteral("</div>");
    out << QStringLiteral("</body>");
    out << QStringLiteral("</html>");
    // Lines are joined with CR LF, with none after the last.
    return out.join(QStringLiteral("\r\n"));
}
