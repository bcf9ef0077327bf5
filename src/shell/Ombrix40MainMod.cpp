/*
 * Turns the program's command line and stored display settings into session state.
 * GetCommandLineArgs splits the raw command line into blank-separated tokens, and ReadCommandLine
 * uses them to choose the session's mode. LoadDisplaySettings copies the session's options and
 * points a table of keys at fields of that copy. It has convert parse each stored text into its
 * field, then writes the copy back to the session in one call at the end.
 */
#include "Ombrix40MainMod.h"

#include <ombRuntime/Session.h>
#include <ombRuntime/SettingsStore.h>
#include <ombRuntime/StartupSettings.h>

namespace Ombrix40MainMod {

QStringList GetCommandLineArgs(const QString &commandLine, int maxCount)
{
    // Element 0 starts empty and is never filled, so real tokens begin at index 1; an empty or
    // all-blank line yields a list of one empty string.
    QStringList tokens { QString() };
    bool open = false;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            open = false;
            continue;
        }
        if (!open) {
            // Checked only when a new token would start: with maxCount 2, "a b c" gives "", "a",
            // "b", and the rest of the line is dropped.
            if (tokens.size() - 1 >= maxCount)
                break;
            tokens << QString();
            open = true;
        }
        tokens.last() += c;
    }
    return tokens;
}

void ReadCommandLine(const QString &commandLine)
{
    const QStringList args = GetCommandLineArgs(commandLine, 10);
    // No argument at all (size 1), or any first token other than exactly "1" (such as "10" or
    // "2"), keeps AS400SpecificMode on.
    Session::instance().setAS400SpecificMode(args.size() <= 1 || args.at(1) != QLatin1String("1"));
}

namespace {

// One key of the display settings: where it goes and how it converts.
struct DisplayKey
{
    const char *key;
    qint64 defaultValue;
    enum Kind { Color, Int16, Int32, Bool } kind;
    // Points into the local options copy; the type it really points to follows kind: bool, qint16,
    // qint32 or quint32.
    void *target;
};

// Returns false without writing the target when the text does not parse or falls outside the
// kind's range.
bool convert(const QString &text, const DisplayKey &k)
{
    if (k.kind == DisplayKey::Bool) {
        // VB's CBool: "True"/"False" in any case, or a number (non-zero is True).
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            *static_cast<bool *>(k.target) = true;
            return true;
        }
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            *static_cast<bool *>(k.target) = false;
            return true;
        }
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (ok)
            *static_cast<bool *>(k.target) = d != 0;
        return ok;
    }
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    // Fractions round to the nearest whole number: "250.6" stored as the cache size becomes 251.
    const qint64 n = qRound64(d);
    switch (k.kind) {
    case DisplayKey::Int16:
        if (n < -32768 || n > 32767)
            return false;
        *static_cast<qint16 *>(k.target) = qint16(n);
        return true;
    case DisplayKey::Int32:
        if (n < INT32_MIN || n > INT32_MAX)
            return false;
        *static_cast<qint32 *>(k.target) = qint32(n);
        return true;
    case DisplayKey::Color:
        // Negative values down to INT32_MIN are accepted and wrap on the cast to quint32, so -1
        // becomes 0xFFFFFFFF.
        if (n < INT32_MIN || n > UINT32_MAX)
            return false;
        *static_cast<quint32 *>(k.target) = quint32(n);
        return true;
    default:
        return false;
    }
}

} // namespace

QStringList LoadDisplaySettings()
{
    SessionOptions o = Session::instance().options();
    const DisplayKey keys[] = {
        { "Clr1", 16770017, DisplayKey::Color, &o.RowColor1 },
        { "Clr2", 16777215, DisplayKey::Color, &o.RowColor2 },
        { "GridLinesFixed", 0, DisplayKey::Int32, &o.GridLinesFixedStyle },
        { "DetailForeground", 0, DisplayKey::Color, &o.DetailForeColor },
        { "GridLines", 0, DisplayKey::Int32, &o.GridLinesStyle },
        { "TotalRowFore", 0, DisplayKey::Color, &o.TotalRowForeColor },
        { "TotalRowBack", 14737632, DisplayKey::Color, &o.TotalRowBackColor },
        { "FixedForeground", 0, DisplayKey::Color, &o.FixedForeColor },
        { "FixedBackground", 14737632, DisplayKey::Color, &o.FixedBackColor },
        { "CurrentCacheSize", 250, DisplayKey::Int16, &o.RecordsetCacheSize },
        { "Nskip", 0, DisplayKey::Int16, &o.SkipCharCount },
        { "ProcResults", 0, DisplayKey::Bool, &o.ProcReturnsResultSet },
        { "clrTableFill", 16777215, DisplayKey::Color, &o.DiagramTableFill },
        { "clrPFFill", 15658734, DisplayKey::Color, &o.DiagramPFFill },
        { "clrLFFill", 13235696, DisplayKey::Color, &o.DiagramLFFill },
        { "clrViewFill", 12171773, DisplayKey::Color, &o.DiagramViewFill },
        { "clrJoinFill", 16777215, DisplayKey::Color, &o.DiagramJoinFill },
        { "clrNTEFill", 15007690, DisplayKey::Color, &o.DiagramNTEFill },
        { "clrTableFont", 0, DisplayKey::Color, &o.DiagramTableFont },
        { "clrViewFont", 0, DisplayKey::Color, &o.DiagramViewFont },
        { "clrPFFont", 0, DisplayKey::Color, &o.DiagramPFFont },
        { "clrLFFont", 0, DisplayKey::Color, &o.DiagramLFFont },
        { "clrJoinFont", 0, DisplayKey::Color, &o.DiagramJoinFont },
        { "clrNTEFont", 0, DisplayKey::Color, &o.DiagramNTEFont },
    };
    // A bad value must not zero every later option (black grids, a cache of 0
    // rows): each key falls back to its own default and the rest are still read.
    QStringList failed;
    for (const DisplayKey &k : keys) {
        const QVariant def = k.kind == DisplayKey::Bool ? QVariant(k.defaultValue != 0) : QVariant(k.defaultValue);
        const QString text = GetStartupSetting(QString::fromLatin1(k.key), def);
        if (!convert(text, k)) {
            // The default is converted into the field explicitly, because a failed convert leaves
            // the field at the session's earlier value rather than the key's default.
            convert(SettingsStore::textForm(def), k);
            failed << QString::fromLatin1(k.key);
        }
    }
    // The whole copy replaces the session's options in one call, after every key has been read.
    Session::instance().setOptions(o);
    return failed;
}

} // namespace Ombrix40MainMod
