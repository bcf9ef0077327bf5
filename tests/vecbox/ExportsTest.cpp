// The library's contract with its callers is its dynamic symbol table: every
// routine by its plain name, nothing else, and no dependency beyond the C runtime.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Names every function the shared library must export. ExactlyTheNamedRoutines compares this set
// with the defined function symbols in both directions. A std::set silently drops a repeated
// literal, so the size check in that test also catches a duplicate or a dropped entry in this
// list.
const std::set<std::string> kExports = {
    // memory
    "cfmove",
    "cfrptr",
    "cfputw",
    "cfputd",
    "cfputf",
    "cfgetw",
    "cfgetd",
    "cfgetf",
    "cfmsetb",
    "cflocc",
    "cfgetb",
    "cfputb",
    "cfloccn",
    "cfcmpm",
    "cfcmpmo",
    "cfxlatb",
    "cfmtessel",
    "cfapencode",
    "cfapdecode",
    "cfsortfta",
    "cfsortftd",
    // rasters
    "cfbyrset",
    "cfbyrandv",
    "cfbyrorv",
    "cfbyrxorv",
    "cfbyrmove",
    "cfbyrhist",
    "cfbyrbf44",
    "cfbasum",
    "cfbasum2",
    "cflasum",
    "grpintrp",
    "grlintrp",
    "cfgrintrp",
    "cfpkbyr21",
    "cfpkbyr32",
    "cfpkbyr43",
    // byte vectors and bits
    "cfbvhist",
    "cfbvdiff",
    "cfbvcum",
    "cfbvmovaa",
    "cfbvaddaa",
    "cfbvsubaa",
    "cfbvrsubaa",
    "cfbvxorvv",
    "cfbvaddvv",
    "cfbvsubvv",
    "cfbvnbits",
    "cfbvpack1",
    "cfbvpack2",
    "cfbvpack3",
    "cfbvpack4",
    "cfbvpack5",
    "cfbvpack6",
    "cfbvunpack1",
    "cfbvunpack2",
    "cfbvunpack3",
    "cfbvunpack4",
    "cfbvunpack5",
    "cfbvunpack6",
    "cfdvgetbits",
    "cfdvputbits",
    "bitlist",
    "ulnbits",
    // arithmetic, GF(2), vectors, matrices
    "dfround",
    "dfscalep10",
    "slshl",
    "slshr",
    "ulshl",
    "ulshr",
    "g2plyprd",
    "g2plysqr",
    "g2plypwr",
    "dvmove",
    "dvswap",
    "dvfill",
    "dvscprd",
    "dvsum",
    "dvssqr",
    "dvadds",
    "dvmpys",
    "dvaddwv",
    "dvaddvv",
    "dvsubvv",
    "dvmpyvv",
    "dvdivvv",
    "dvaff2",
    "dmmove",
    "dmmpyv",
    "dmmpym",
    "dmaddfvwt",
    // stream coding and checksums
    "cfbvmtfenc",
    "cfbvmtfdec",
    "bvencrleff",
    "bvdecrleff",
    "bvrleffenclen",
    "bvrleffdeclen",
    "hfencbv",
    "hfdecbv",
    "hfbvtlen",
    "crc32",
    "crc16",
    "inicrct32",
    "inicrct16",
    // twelve-level codes
    "ic12addba",
    "ic12subba",
    "ic12csq22",
    "ic12dsq22",
    "ic12dsq44",
};

// Holds what readDynamic collects. Both name sets are std::set and so iterate in sorted order,
// which set_difference needs. A file that cannot be read or is not 64-bit ELF gives an empty
// DynamicInfo.
struct DynamicInfo
{
    // Defined global or weak symbols whose type is STT_FUNC.
    std::set<std::string> definedFunctions;
    std::set<std::string> definedOther; // data or other kinds exported by mistake
    // DT_NEEDED library names, in the order of the dynamic section, with any repeats kept.
    std::vector<std::string> needed;
};

// Reads the dynamic symbol table and DT_NEEDED entries of a 64-bit ELF file.
DynamicInfo readDynamic(const std::string &path)
{
    // The whole file is read into memory. If it cannot be opened, the vector is empty and the size
    // check below returns empty results. The tests then report every name as missing, or stop on
    // the empty needed list.
    std::ifstream f(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    DynamicInfo info;
    if (file.size() < sizeof(Elf64_Ehdr))
        return info;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    // Only 64-bit ELF is parsed. Any other class returns the empty result rather than misreading
    // 32-bit headers.
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return info;
    // Headers are copied out with memcpy because the char buffer gives no alignment for
    // Elf64_Shdr. Header i sits at e_shoff + i * e_shentsize.
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (int i = 0; i < eh.e_shnum; ++i)
        std::memcpy(&sections[i], file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof(Elf64_Shdr));
    for (const Elf64_Shdr &sh : sections) {
        if (sh.sh_type == SHT_DYNSYM) {
            // The sh_link of a dynamic symbol section is the index of its string table. Each
            // st_name is a byte offset into that table.
            const Elf64_Shdr &strtab = sections[sh.sh_link];
            const char *names = file.data() + strtab.sh_offset;
            // The walk advances by whole records, so a trailing partial record is ignored. The
            // first record is the null symbol, which is SHN_UNDEF and is skipped below.
            for (size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
                Elf64_Sym sym;
                std::memcpy(&sym, file.data() + sh.sh_offset + off, sizeof sym);
                const int bind = ELF64_ST_BIND(sym.st_info);
                // Undefined entries are imports, and local binds are invisible to callers. So only
                // defined global or weak symbols count as exports.
                if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK))
                    continue;
                const std::string name = names + sym.st_name;
                // Every other symbol type lands in definedOther, which the first test requires to
                // be empty.
                if (ELF64_ST_TYPE(sym.st_info) == STT_FUNC)
                    info.definedFunctions.insert(name);
                else
                    info.definedOther.insert(name);
            }
        } else if (sh.sh_type == SHT_DYNAMIC) {
            // For the dynamic section, sh_link also names a string table. The d_val of a DT_NEEDED
            // entry is an offset into it.
            const Elf64_Shdr &strtab = sections[sh.sh_link];
            const char *names = file.data() + strtab.sh_offset;
            // Every entry is scanned, including the DT_NULL terminator and any padding after it.
            // Those never carry the DT_NEEDED tag.
            for (size_t off = 0; off + sizeof(Elf64_Dyn) <= sh.sh_size; off += sizeof(Elf64_Dyn)) {
                Elf64_Dyn d;
                std::memcpy(&d, file.data() + sh.sh_offset + off, sizeof d);
                if (d.d_tag == DT_NEEDED)
                    info.needed.push_back(names + d.d_un.d_val);
            }
        }
    }
    return info;
}

TEST(ExportsTest, ExactlyTheNamedRoutines)
{
    // Guards the expected list itself before the library is inspected.
    ASSERT_EQ(kExports.size(), 109u);
    const DynamicInfo info = readDynamic(VECBOX_PATH);
    std::vector<std::string> missing, extra;
    // missing holds listed names the library does not define as functions. extra, computed next,
    // holds exported functions that are not listed.
    std::set_difference(kExports.begin(), kExports.end(), info.definedFunctions.begin(), info.definedFunctions.end(),
        std::back_inserter(missing));
    std::set_difference(info.definedFunctions.begin(), info.definedFunctions.end(), kExports.begin(), kExports.end(),
        std::back_inserter(extra));
    EXPECT_TRUE(missing.empty()) << "missing: " << testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << "exported beyond the interface: " << testing::PrintToString(extra);
    // A data or untyped export fails the test even when its name is in the list.
    EXPECT_TRUE(info.definedOther.empty()) << testing::PrintToString(info.definedOther);
}

TEST(ExportsTest, LinksOnlyTheCRuntime)
{
    const DynamicInfo info = readDynamic(VECBOX_PATH);
    // Without this, an unreadable file would pass the loop below with no entries.
    ASSERT_FALSE(info.needed.empty());
    for (const std::string &lib : info.needed) {
        // Sanitizer builds add their runtimes; nothing else may appear.
        const bool allowed = lib == "libc.so.6" || lib.rfind("ld-linux", 0) == 0 || lib.rfind("libasan", 0) == 0
            || lib.rfind("libubsan", 0) == 0;
        // Only an exact libc.so.6 passes. The loader and sanitizer runtimes pass by prefix, since
        // rfind(prefix, 0) == 0 tests whether the name starts with it.
        EXPECT_TRUE(allowed) << lib;
    }
}

TEST(ExportsTest, EveryNameBindsAtRunTime)
{
    // Bound by name after loading, the way callers that load it lazily do.
    void *h = dlopen(VECBOX_PATH, RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves all relocations during loading, so an unmet dependency fails here instead
    // of at a later call.
    ASSERT_NE(h, nullptr) << dlerror();
    for (const std::string &name : kExports)
        EXPECT_NE(dlsym(h, name.c_str()), nullptr) << name;
    using Move = int32_t (*)(const void *, void *, int32_t);
    auto move = reinterpret_cast<Move>(dlsym(h, "cfmove"));
    ASSERT_NE(move, nullptr);
    char dst[4] = {};
    // A count of 4 also copies the terminating NUL of "abc", so dst becomes a complete C string.
    // The return value equals the count.
    EXPECT_EQ(move("abc", dst, 4), 4);
    EXPECT_STREQ(dst, "abc");
    dlclose(h);
}

} // namespace
