// bench_parser [--rounds N] [--sizes KB,KB,...] [--file] [--table PATH]
//
// The engine with the SQL grammar table on scripts of SELECT statements of 100 KB,
// 1 MB and 10 MB (sizes in KiB of characters; every character is ASCII, so also in
// bytes). Each round parses every size once, in an order that turns from round to
// round, so that the load of other work on the machine falls on all sizes alike;
// medians over the rounds are reported. The client keeps the whole tree, as the
// statement diagram does: the time to release it is reported apart, and includes
// handing the freed blocks back to the C library's free lists (malloc_trim). The
// memory the engine holds for a script while its tree is kept is reported per
// byte of SQL (the C library's bytes in use, before and after the parse, with the
// engine's copy of the previous script already let go: what is counted is the
// tree and the engine's copy of this script), median and range over the rounds;
// the target is at most 40 bytes per byte for the scripts of 1 MB and more. Left
// to itself, glibc merges the millions of small blocks of a released tree at the
// next large allocation, which is the next parse's first step: a 100 KB parse after
// a 10 MB release would be charged a second of the larger tree's cleanup.
//
// Parse time must grow linearly with the text: the 10 MB script may take at most
// 11 times as long as the 1 MB one. The ratio is given both from the medians and as
// the median of the ratios within a round (the steadier of the two on a busy
// machine), and as the median ratio of the thread's processor time, which is
// steadier still. Exits with 3 when the two wall-clock ratios are both over the
// limit, 4 when only the memory is over its target, 1 when a script is not accepted.
//
// --file parses the scripts from UTF-8 files through OpenFile instead of from
// memory through OpenTextString. For a profile of one size:
//   valgrind --tool=callgrind bench_parser --rounds 1 --sizes 1024

#include "SelectScript.h"

#include <ombDB2Parser/GOLDParser.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ombparser;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Time this thread ran, which other work on the machine changes less than the
// clock on the wall (it still shares the caches and the memory bus).
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string toUtf8(const std::u16string &ascii)
{
    return std::string(ascii.begin(), ascii.end());
}

struct Script
{
    size_t kib = 0;
    std::u16string text;
    std::string file;
    size_t statements = 0;
    long tokens = 0;
    long reductions = 0;
    std::vector<double> parse;
    std::vector<double> cpu;
    std::vector<double> release;
    std::vector<double> held;
};

struct Run
{
    bool accepted = false;
    long tokens = 0;
    long reductions = 0;
    double parseSeconds = 0;
    double cpuSeconds = 0;
    double releaseSeconds = 0;
    double heldBytes = 0;
};

// Bytes the C library has handed out, from its arenas and mapped blocks.
double heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks) + double(mi.hblkhd);
}

Run parseOnce(GOLDParser &engine, const Script &script, bool fromFile)
{
    Run run;
    // The engine keeps its copy of the text it parsed last until the next one.
    engine.OpenTextString(std::u16string());
    engine.Reset();
    malloc_trim(0);
    const double heapBefore = heapInUse();
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    if (fromFile)
        engine.OpenFile(script.file);
    else
        engine.OpenTextString(script.text);
    engine.SetTrimReductions(true);
    GPMessageConstants m;
    while ((m = engine.Parse()) == gpMsgTokenRead || m == gpMsgReduction) {
        if (m == gpMsgTokenRead)
            ++run.tokens;
        else
            ++run.reductions;
    }
    run.parseSeconds = secondsSince(start);
    run.cpuSeconds = threadCpuSeconds() - cpuStart;
    run.accepted = m == gpMsgAccept && engine.CurrentReduction() != nullptr;
    if (!run.accepted) {
        const auto token = engine.CurrentToken();
        std::fprintf(stderr, "the %zu KB script was not accepted: result %d at line %d, token \"%s\"\n", script.kib,
            static_cast<int>(m), engine.CurrentLineNumber(), token ? toUtf8(token->DataText()).c_str() : "");
    }
    // What the engine holds for the script while the client keeps the tree.
    run.heldBytes = heapInUse() - heapBefore;
    // The tree lives until the engine is reset; time its release on its own.
    const auto releaseStart = Clock::now();
    engine.Reset();
    malloc_trim(0);
    run.releaseSeconds = secondsSince(releaseStart);
    return run;
}

std::vector<size_t> parseSizes(const char *arg)
{
    std::vector<size_t> sizes;
    for (const char *p = arg; *p;) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p || v == 0)
            break;
        sizes.push_back(v);
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

long peakRssKib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 7;
    std::vector<size_t> sizes = { 100, 1024, 10240 };
    bool fromFile = false;
    std::string table = OMB_SQL_GRAMMAR_TABLE;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--sizes" && i + 1 < argc)
            sizes = parseSizes(argv[++i]);
        else if (a == "--file")
            fromFile = true;
        else if (a == "--table" && i + 1 < argc)
            table = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--sizes KB,KB,...] [--file] [--table PATH]\n", argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) {
        std::fprintf(stderr, "no sizes\n");
        return 2;
    }

    GOLDParser engine;
    if (!engine.LoadCompiledGrammar(table)) {
        std::fprintf(stderr, "cannot load %s: %s\n", table.c_str(), toUtf8(engine.LoadError()).c_str());
        return 1;
    }

    // Every script comes from the same seed, so a smaller one is the start of a
    // larger one and all have the same mix of statements.
    std::vector<Script> scripts(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        Script &s = scripts[i];
        s.kib = sizes[i];
        s.text = SelectScript().Make(sizes[i] * 1024);
        s.statements = static_cast<size_t>(std::count(s.text.begin(), s.text.end(), u';'));
        if (fromFile) {
            s.file = "/tmp/bench_parser_" + std::to_string(s.kib) + "k.sql";
            std::FILE *f = std::fopen(s.file.c_str(), "wb");
            const std::string bytes = toUtf8(s.text);
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", s.file.c_str());
                return 1;
            }
            std::fclose(f);
        }
    }

    // One untimed parse of the smallest script warms the caches and the allocator.
    if (!parseOnce(engine, scripts.front(), fromFile).accepted)
        return 1;

    std::vector<std::vector<double>> roundParse(static_cast<size_t>(rounds));
    std::vector<std::vector<double>> roundCpu(static_cast<size_t>(rounds));
    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < scripts.size(); ++k) {
            const size_t idx = (k + static_cast<size_t>(r)) % scripts.size();
            Script &s = scripts[idx];
            const Run run = parseOnce(engine, s, fromFile);
            if (!run.accepted)
                return 1;
            s.tokens = run.tokens;
            s.reductions = run.reductions;
            s.parse.push_back(run.parseSeconds);
            s.cpu.push_back(run.cpuSeconds);
            s.release.push_back(run.releaseSeconds);
            s.held.push_back(run.heldBytes);
        }
        std::vector<double> times;
        for (const Script &s : scripts)
            times.push_back(s.parse.back());
        roundParse[static_cast<size_t>(r)] = times;
        times.clear();
        for (const Script &s : scripts)
            times.push_back(s.cpu.back());
        roundCpu[static_cast<size_t>(r)] = times;
    }

    std::printf(
        "engine on SELECT scripts (%s), %d rounds, medians\n", fromFile ? "OpenFile, UTF-8" : "OpenTextString", rounds);
    std::printf("%9s %10s %9s %10s %10s %9s %9s %9s %8s %8s %8s %9s %8s %13s\n", "size", "statements", "tokens",
        "reductions", "parse ms", "min ms", "cpu ms", "MB/s", "cpu MB/s", "ns/tok", "free ms", "held MB", "B/byte",
        "B/byte range");
    double worstPerByte = 0;
    for (const Script &s : scripts) {
        const double t = median(s.parse);
        const double c = median(s.cpu);
        const double mb = static_cast<double>(s.text.size()) / (1024.0 * 1024.0);
        // Memory per byte of SQL text (one byte per character: the scripts are ASCII).
        const double held = median(s.held);
        const double bytes = double(s.text.size());
        const auto [heldMin, heldMax] = std::minmax_element(s.held.begin(), s.held.end());
        std::printf("%7zuKB %10zu %9ld %10ld %10.2f %9.2f %9.2f %9.2f %8.2f %8.1f %8.2f %9.1f %8.1f %6.1f-%-6.1f\n",
            s.kib, s.statements, s.tokens, s.reductions, t * 1e3,
            *std::min_element(s.parse.begin(), s.parse.end()) * 1e3, c * 1e3, mb / t, mb / c,
            t * 1e9 / double(s.tokens), median(s.release) * 1e3, held / 1048576.0, held / bytes, *heldMin / bytes,
            *heldMax / bytes);
        if (s.kib >= 1024)
            worstPerByte = std::max(worstPerByte, held / bytes);
    }
    constexpr double kPerByteTarget = 40;
    const bool memoryOver = worstPerByte > kPerByteTarget;
    if (worstPerByte > 0)
        std::printf("memory per byte of SQL, scripts of 1 MB and more: %.1f (target <= %.0f)%s\n", worstPerByte,
            kPerByteTarget, memoryOver ? "  OVER" : "");

    bool over = false;
    for (size_t i = 1; i < scripts.size(); ++i) {
        const Script &a = scripts[i - 1];
        const Script &b = scripts[i];
        const double sizeRatio = double(b.text.size()) / double(a.text.size());
        std::vector<double> perRound;
        for (const auto &times : roundParse)
            perRound.push_back(times[i] / times[i - 1]);
        const double ofMedians = median(b.parse) / median(a.parse);
        const double medianOfRatios = median(perRound);
        std::vector<double> cpuPerRound;
        for (const auto &times : roundCpu)
            cpuPerRound.push_back(times[i] / times[i - 1]);
        // The limit is 11/10 of the size ratio: a tenth over strictly linear.
        const double limit = sizeRatio * 1.1;
        const bool thisOver = ofMedians > limit && medianOfRatios > limit;
        std::printf("time %zuKB / %zuKB (text %.2fx): %.2fx of medians, %.2fx median per round, cpu %.2fx (limit "
                    "%.2fx)%s\n",
            b.kib, a.kib, sizeRatio, ofMedians, medianOfRatios, median(cpuPerRound), limit, thisOver ? "  OVER" : "");
        over = over || thisOver;
    }
    std::printf("peak resident memory: %.1f MB\n", double(peakRssKib()) / 1024.0);
    return over ? 3 : memoryOver ? 4 : 0;
}
