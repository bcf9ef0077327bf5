#include "FuzzTargets.h"

#include "TableWriter.h"
#include "TestGrammars.h"

#include <ombDB2Parser/GOLDParser.h>
#include <ombDB2Parser/GPText.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace ombparser;

namespace {

// Parses until the engine is done with the text; drops the token after a lexical or
// syntax error so that the rest of the text is read too.
void drive(GOLDParser &parser, size_t budget)
{
    for (size_t i = 0; i < budget; ++i) {
        switch (parser.Parse()) {
        case gpMsgTokenRead:
            (void)parser.CurrentToken()->DataText();
            break;
        case gpMsgReduction:
            if (auto r = parser.CurrentReduction())
                (void)r->ParentRule()->Text();
            break;
        case gpMsgLexicalError:
        case gpMsgSyntaxError: {
            for (int16_t k = 0; k < parser.TokenCount(); ++k)
                (void)parser.Tokens(k)->Text();
            const auto t = parser.PopInputToken();
            if (!t || t->Kind() == SymbolTypeEnd)
                return;
            break;
        }
        default:
            return;
        }
    }
}

std::string scratchFile(const char *what)
{
    return "/tmp/ombparser-fuzz-" + std::to_string(getpid()) + "-" + what;
}

// A scratch file that goes when the program exits (libFuzzer exits normally at
// the end of its time; a crash leaves it, beside the crash input).
struct ScratchFile
{
    std::string path;
    explicit ScratchFile(const char *what)
        : path(scratchFile(what))
    {
    }
    ~ScratchFile() { unlink(path.c_str()); }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
};

} // namespace

int fuzzTableBytes(const uint8_t *data, size_t size)
{
    static const ScratchFile table("table.cgt");
    saveBytes(table.path, std::vector<uint8_t>(data, data + size));
    GOLDParser parser;
    const bool loaded = parser.LoadCompiledGrammar(table.path);
    (void)parser.Parameter(u"Start Symbol");
    for (int16_t i = 0; i < parser.RuleTableCount(); ++i)
        if (auto r = parser.RuleTableEntry(i))
            (void)r->Text();
    // Partly loaded tables must be as safe to parse with as complete ones.
    for (bool trim : { true, false }) {
        parser.OpenTextString(u"a+b*(c) -- x\n/* y /* z */ */ ? +++ A");
        parser.SetTrimReductions(trim);
        drive(parser, loaded ? 5000 : 500);
    }
    return 0;
}

int fuzzText(const uint8_t *data, size_t size)
{
    static GOLDParser *parser = [] {
        auto *p = new GOLDParser;
        const std::string path = scratchFile("arith.cgt");
        saveBytes(path, arith::table({ false, false }));
        p->LoadCompiledGrammar(path);
        unlink(path.c_str());
        return p;
    }();
    if (size == 0)
        return 0;
    parser->OpenTextString(gptext::fromUtf8(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1)));
    parser->SetTrimReductions(data[0] & 1);
    drive(*parser, 64 * (size + 16));
    return 0;
}

int fuzzSqlText(const char *tablePath, const uint8_t *data, size_t size)
{
    static GOLDParser *parser = [tablePath] {
        auto *p = new GOLDParser;
        if (!p->LoadCompiledGrammar(tablePath))
            abort();
        return p;
    }();
    if (size == 0)
        return 0;
    parser->OpenTextString(gptext::fromUtf8(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1)));
    parser->SetTrimReductions(data[0] & 1);
    drive(*parser, 64 * (size + 16));
    return 0;
}
