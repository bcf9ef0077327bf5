/*
 * Small shell helpers: alternating grid row colors, wrapping an SQL statement into Basic source
 * that builds it in a STMT variable, file and list membership tests, a nesting busy cursor, the
 * frame's status text and the session's grid colors. The only shared state is the busy depth
 * counter; BeginBusy and EndBusy must be called in pairs around long work, as the database
 * explorer wrapper does, and only the outermost pair changes the cursor.
 */
#include "ShellUtilities.h"

#include "Ombrix40MainMod.h"
#include "frmMain.h"

#include "FlexGrid.h"
#include <ombRuntime/Session.h>
#include <ombRuntime/WinColor.h>

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

namespace {
// Count of BeginBusy calls not yet matched by EndBusy; zero means the normal cursor is shown.
int g_busyDepth = 0;
} // namespace

void NextRowColor(quint32 &color, quint32 rowColor1, quint32 rowColor2)
{
    // Any color other than rowColor1 becomes rowColor1; with colors A and B, a color of 0 steps to
    // A, then B, then A.
    color = color == rowColor1 ? rowColor2 : rowColor1;
}

QString WrapStatementForVB(const QString &statement)
{
    // A CR-LF pair becomes one space (CR to a space, LF dropped) and a tab becomes four spaces, so
    // each piece stays on one Basic line.
    QString text = statement;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\t'), QLatin1String("    "));
    const QChar quote = QLatin1Char('"');
    // Statements shorter than 80 characters become a single assignment with no declaration.
    if (text.size() < 80)
        return QStringLiteral("STMT = ") + quote + text + quote;

    const QString crlf = QStringLiteral("\r\n");
    QString out = QStringLiteral("DIM STMT AS String") + crlf + QStringLiteral("STMT = \"\"") + crlf;
    const int n = int(text.size());
    int pos = 0; // 0-based start of the current piece
    for (;;) {
        QString piece;
        bool last = false;
        // At most 80 characters remain past pos, so the rest is the last piece.
        if (pos + 80 >= n) {
            piece = text.mid(pos);
            last = true;
        } else {
            int cut = -1;
            // Searches back from pos+80 for the nearest comma or blank, which stays at the end of
            // the piece. Example: n=200, pos=0 and the last blank in reach at index 75 give a
            // 76-character piece, and the next piece starts at 76.
            for (int i = pos + 80; i >= pos; --i) {
                const QChar c = i < n ? text.at(i) : QChar();
                if (c == QLatin1Char(',') || c == QLatin1Char(' ')) {
                    cut = i;
                    break;
                }
            }
            // No comma or blank in reach: cut after 81 characters so the loop advances,
            // but not between the two quotes of a doubled quote, which would end the
            // literal there.
            if (cut < 0) {
                cut = std::min(pos + 80, n - 1);
                int run = 0;
                // run counts the consecutive quotes ending at cut; an odd run followed by another
                // quote means cut sits on the first quote of a pair, so cut moves back one and
                // both quotes go to the next piece. The cut > pos test keeps the piece from
                // becoming empty.
                for (int i = cut; i >= pos && text.at(i) == quote; --i)
                    ++run;
                if (run % 2 == 1 && cut + 1 < n && text.at(cut + 1) == quote && cut > pos)
                    --cut;
            }
            piece = text.mid(pos, cut - pos + 1);
            pos = cut + 1;
        }
        out += QStringLiteral("STMT = STMT & ") + quote + piece + quote + crlf;
        if (last)
            break;
    }
    return out;
}

bool FileExists(const QString &path)
{
    // An empty path is false without touching the file system; a directory at the path is false
    // too.
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

bool IsInArray(const QVariant &value, const QVariantList &array)
{
    for (const QVariant &v : array) {
        // When either side is a string, only a string with the same text matches, so "1" never
        // matches the number 1; otherwise the QVariant comparison decides.
        if (v.typeId() == QMetaType::QString || value.typeId() == QMetaType::QString) {
            if (v.typeId() == value.typeId() && v.toString() == value.toString())
                return true;
            continue;
        }
        if (v == value)
            return true;
    }
    return false;
}

void BeginBusy()
{
    // A depth at or below zero restarts at one. Only this outermost call sets the wait cursor, and
    // only in a GUI application, where an override cursor exists.
    if (g_busyDepth <= 0) {
        g_busyDepth = 1;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        ++g_busyDepth;
    }
    // Events are processed so the cursor change is painted before the caller's long work blocks
    // the event loop.
    QCoreApplication::processEvents();
}

void EndBusy()
{
    // An EndBusy without a matching BeginBusy is ignored, so the depth never goes below zero.
    if (g_busyDepth <= 0)
        return;
    // Only the call that closes the outermost BeginBusy restores the cursor.
    if (g_busyDepth == 1) {
        g_busyDepth = 0;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    } else {
        --g_busyDepth;
    }
    QCoreApplication::processEvents();
}

int BusyDepth()
{
    return g_busyDepth;
}

void SetStatusText(const QString &text)
{
    // Without a main frame the text is dropped.
    if (Ombrix40MainMod::MainFrame)
        Ombrix40MainMod::MainFrame->setStatusText(text);
}

void ApplyGridColors(omb::FlexGrid &grid)
{
    const SessionOptions &o = Session::instance().options();
    // Session colors are converted with omb::fromWinColor; RowColor2 becomes the normal back color
    // and RowColor1 the alternate one.
    grid.setForeColor(omb::fromWinColor(o.DetailForeColor));
    grid.setBackColor(omb::fromWinColor(o.RowColor2));
    grid.setBackColorAlt(omb::fromWinColor(o.RowColor1));
    grid.setBackColorFixed(omb::fromWinColor(o.FixedBackColor));
    grid.setForeColorFixed(omb::fromWinColor(o.FixedForeColor));
}
