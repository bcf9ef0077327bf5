// bench_grammar [MEGABYTES]
// Times the grammar table builder on the SQL grammar (read, compile, write the table
// in memory; best and median of five runs), the engine's load of db2sql4a.cgt, and
// the engine parsing a script of about MEGABYTES (default 1) of mixed DB2 for i
// statements separated by semicolons, reported in MB/s and tokens per second.

#include "CgtWriter.h"
#include "GrammarCompiler.h"
#include "GrammarReader.h"
#include "SqlStatements.h"

#include <ombDB2Parser/GOLDParser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ombparser;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::u16string widen(const std::string &s)
{
    // The statements are ASCII apart from the not sign, which is U+00AC in UTF-8.
    std::u16string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0xC2 && i + 1 < s.size())
            out.push_back(static_cast<unsigned char>(s[++i]));
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 1.0;

    std::vector<double> builds;
    std::size_t tableBytes = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        const auto result
            = omb::grammar::GrammarCompiler::compile(omb::grammar::GrammarReader::readFile(OMB_SQL_GRAMMAR_SOURCE));
        tableBytes = omb::grammar::CgtWriter::toBytes(result.grammar).size();
        builds.push_back(secondsSince(start));
    }
    std::sort(builds.begin(), builds.end());
    std::printf("grammar build: best %.1f ms, median %.1f ms (table %zu bytes)\n", builds.front() * 1e3,
        builds[2] * 1e3, tableBytes);

    GOLDParser engine;
    auto start = Clock::now();
    if (!engine.LoadCompiledGrammar(OMB_SQL_GRAMMAR_TABLE)) {
        std::fprintf(stderr, "cannot load %s\n", OMB_SQL_GRAMMAR_TABLE);
        return 1;
    }
    std::printf("engine load of db2sql4a.cgt: %.1f ms\n", secondsSince(start) * 1e3);

    // Statements that end in their own semicolons are left out of the mix.
    std::u16string script;
    const std::size_t target = static_cast<std::size_t>(megabytes * 1024 * 1024);
    std::size_t statements = 0;
    while (script.size() < target) {
        for (const std::string &sql : SqlStatements::accepted()) {
            if (sql.find(';') != std::string::npos)
                continue;
            script += widen(sql);
            script += u";\r\n";
            ++statements;
        }
    }

    engine.OpenTextString(script);
    engine.SetTrimReductions(true);
    long tokens = 0, reductions = 0;
    start = Clock::now();
    GPMessageConstants m;
    while ((m = engine.Parse()) == gpMsgTokenRead || m == gpMsgReduction) {
        if (m == gpMsgTokenRead)
            ++tokens;
        else
            ++reductions;
    }
    const double seconds = secondsSince(start);
    if (m != gpMsgAccept) {
        std::fprintf(stderr, "the script was not accepted (result %d at line %d)\n", static_cast<int>(m),
            engine.CurrentLineNumber());
        return 1;
    }
    const double mb = static_cast<double>(script.size()) / (1024.0 * 1024.0);
    std::printf(
        "engine parse: %.2f MB (%zu statements, %ld tokens, %ld reductions) in %.3f s: %.2f MB/s, %.0f tokens/s\n", mb,
        statements, tokens, reductions, seconds, mb / seconds, tokens / seconds);
    return 0;
}
