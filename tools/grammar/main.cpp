// Grammar table builder: compiles a grammar source into a compiled grammar table file.
//   ombgrammar [--report FILE] GRAMMAR.grm OUTPUT.cgt
// Exit status 0 on success; 1 with the errors on stderr when the grammar has errors
// or conflicts, in which case no table is written.

#include "CgtWriter.h"
#include "GrammarCompiler.h"
#include "GrammarReader.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>

using namespace omb::grammar;

namespace {

// Writes a plain-text report in four sections: symbols with their kind labels, rules as text, the
// resolutions made by %prefer, and the DFA, character set and LALR state counts.
void writeReport(const std::string &path, const GrammarCompiler::Result &r)
{
    std::ofstream out(path);
    const CompiledGrammar &g = r.grammar;
    out << "Symbols\n";
    // A symbol's kind number indexes this table directly, so kinds run from 0 to 7, from
    // Nonterminal to Error.
    static const char *kinds[]
        = { "Nonterminal", "Terminal", "Whitespace", "End", "Comment Start", "Comment End", "Comment Line", "Error" };
    for (std::size_t i = 0; i < g.symbols.size(); ++i)
        out << "  " << i << "\t" << kinds[g.symbols[i].kind] << "\t" << g.symbols[i].name << "\n";
    out << "\nRules\n";
    for (std::size_t i = 0; i < g.rules.size(); ++i)
        out << "  " << i << "\t" << g.ruleText(static_cast<int>(i)) << "\n";
    out << "\nConflicts resolved by %prefer\n";
    for (const std::string &s : r.resolutions)
        out << s << "\n";
    out << "\nDFA states " << g.dfaStates.size() << ", character sets " << g.charSets.size() << ", LALR states "
        << g.lalrStates.size() << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    std::string report;
    std::vector<std::string> files;
    // A --report with a following argument takes that argument as the report path; a trailing
    // --report with nothing after it is kept as a file name, so the file count becomes wrong.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0 && i + 1 < argc)
            report = argv[++i];
        else
            files.emplace_back(argv[i]);
    }
    // Exactly two positional arguments are needed, the grammar and the output; anything else exits
    // with 2, kept apart from 1 for grammar errors.
    if (files.size() != 2) {
        std::cerr << "usage: ombgrammar [--report FILE] GRAMMAR OUTPUT.cgt\n";
        return 2;
    }
    // The time measured covers reading, compiling, writing the table and writing the report.
    const auto started = std::chrono::steady_clock::now();
    try {
        const GrammarCompiler::Result result = GrammarCompiler::compile(GrammarReader::readFile(files[0]));
        // Warnings go to stderr but do not stop the table from being written.
        for (const std::string &w : result.warnings)
            std::cerr << files[0] << ": warning: " << w << "\n";
        CgtWriter::writeFile(result.grammar, files[1]);
        // The report is written only after the table has been written.
        if (!report.empty())
            writeReport(report, result);
        const auto ms
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        const CompiledGrammar &g = result.grammar;
        std::cout << files[1] << ": " << g.symbols.size() << " symbols, " << g.rules.size() << " rules, "
                  << g.dfaStates.size() << " DFA states, " << g.lalrStates.size() << " LALR states, "
                  << result.resolutions.size() << " conflicts resolved by %prefer (" << ms << " ms)\n";
    } catch (const GrammarError &e) {
        // A GrammarError skips the summary line and exits with 1.
        std::cerr << files[0] << ": error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
