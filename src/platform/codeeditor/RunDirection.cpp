#include "RunDirection.h"

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#if defined(__ELF__)
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#endif

namespace {

#if defined(__ELF__)

// QTextLayout's constructor as QScintilla calls it (the complete object's,
// "this" first), with the paragraph direction set as QScintilla paints.
void leftToRightLayout(QTextLayout *layout, const QString &text, const QFont &font, const QPaintDevice *device)
{
    new (layout) QTextLayout(text, font, device);
    QTextOption option = layout->textOption();
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
}

struct Redirect
{
    const char *library;
    const char *symbol;
    void *target;
    bool done = false;
};

// Rewrites the library's slots for the symbol (its PLT relocations, and its
// GOT entries where it was built without a PLT) to the target.
int redirectIn(dl_phdr_info *info, size_t, void *data)
{
    auto *r = static_cast<Redirect *>(data);
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, r->library))
        return 0;
    const ElfW(Dyn) *dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    if (!dynamic)
        return 1;
    // Slots the loader made read-only after binding (RELRO) are made so again.
    ElfW(Addr) relroFrom = 0, relroTo = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO) {
            relroFrom = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            relroTo = relroFrom + info->dlpi_phdr[i].p_memsz;
        }
    }
    // The loader has relocated these addresses in place on most systems; where
    // it has not, they are relative to the library's base.
    const auto address = [info](ElfW(Addr) a) { return a < info->dlpi_addr ? a + info->dlpi_addr : a; };
    ElfW(Addr) jmprel = 0, rela = 0, symtab = 0, strtab = 0;
    size_t jmprelSize = 0, relaSize = 0;
    for (const ElfW(Dyn) *d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_JMPREL:
            jmprel = address(d->d_un.d_ptr);
            break;
        case DT_PLTRELSZ:
            jmprelSize = d->d_un.d_val;
            break;
        case DT_RELA:
            rela = address(d->d_un.d_ptr);
            break;
        case DT_RELASZ:
            relaSize = d->d_un.d_val;
            break;
        case DT_SYMTAB:
            symtab = address(d->d_un.d_ptr);
            break;
        case DT_STRTAB:
            strtab = address(d->d_un.d_ptr);
            break;
        default:
            break;
        }
    }
    if (!symtab || !strtab)
        return 1;
    const auto *symbols = reinterpret_cast<const ElfW(Sym) *>(symtab);
    const char *names = reinterpret_cast<const char *>(strtab);
    const long page = sysconf(_SC_PAGESIZE);
    const auto rewrite = [&](ElfW(Addr) table, size_t size) {
        const auto *entries = reinterpret_cast<const ElfW(Rela) *>(table);
        for (size_t k = 0; table && k < size / sizeof(ElfW(Rela)); ++k) {
#if defined(__LP64__)
            const size_t symbol = ELF64_R_SYM(entries[k].r_info);
#else
            const size_t symbol = ELF32_R_SYM(entries[k].r_info);
#endif
            if (symbol == 0 || std::strcmp(names + symbols[symbol].st_name, r->symbol) != 0)
                continue;
            auto **slot = reinterpret_cast<void **>(info->dlpi_addr + entries[k].r_offset);
            auto *first = reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(slot) & ~std::uintptr_t(page - 1));
            // The loader makes the whole pages of that segment read-only.
            const auto pageOf = [page](ElfW(Addr) a) { return a & ~ElfW(Addr)(page - 1); };
            const auto at = reinterpret_cast<ElfW(Addr)>(first);
            const bool readOnly = at >= pageOf(relroFrom) && at < pageOf(relroTo);
            if (readOnly && mprotect(first, size_t(page), PROT_READ | PROT_WRITE) != 0)
                continue;
            *slot = r->target;
            if (readOnly)
                mprotect(first, size_t(page), PROT_READ);
            r->done = true;
        }
    };
    rewrite(jmprel, jmprelSize);
    rewrite(rela, relaSize);
    return 1;
}

#endif

} // namespace

bool measureRunsLeftToRight()
{
#if defined(__ELF__)
    static const bool done = [] {
        Redirect r { "libqscintilla2_qt", "_ZN11QTextLayoutC1ERK7QStringRK5QFontPK12QPaintDevice",
            reinterpret_cast<void *>(&leftToRightLayout) };
        dl_iterate_phdr(redirectIn, &r);
        return r.done;
    }();
    return done;
#else
    return false;
#endif
}
