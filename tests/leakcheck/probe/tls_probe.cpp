// Exits after putting the main thread's block for a loaded module's thread-local data 16 bytes into
// a page: the one spot where GCC 12's leak checker misreads the allocator's chunk header in front
// of the block as an old glibc's TLS header, records a range that starts at a small number, and its
// tracer faults at exit ("Tracer caught signal 11"). The GL driver's LLVM gives the test programs'
// main thread such a block, and it lands there now and then.
//
// tls_probe MODULE [leak]: the only pointer to a heap block is kept in the module's thread-local
// data, which the leak check must follow; with "leak" a block is also dropped, which it must
// report.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Freed blocks are handed out again at once, last freed first.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kSpot = 16;

void* dropped = nullptr;

[[gnu::noinline]] void dropABlock() {
    dropped = std::malloc(40);
    dropped = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tls_probe MODULE [leak]\n");
        return 2;
    }
    // glibc asks malloc for as many bytes as the module's thread-local data holds (one pointer).
    // Take blocks of that size until one starts at the spot and give that one back: the next
    // request of that size gets it.
    std::vector<void*> taken;
    taken.reserve(1024);
    std::uintptr_t spot = 0;
    while (!spot && taken.size() < 1024) {
        void* block = std::malloc(sizeof(void*));
        if ((reinterpret_cast<std::uintptr_t>(block) & (kPage - 1)) == kSpot) {
            spot = reinterpret_cast<std::uintptr_t>(block);
            std::free(block);
        } else {
            taken.push_back(block);
        }
    }

    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto slot = reinterpret_cast<void** (*)()>(dlsym(module, "keptBlockSlot"));
    if (!slot) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    void** kept = slot();
    if (!spot || reinterpret_cast<std::uintptr_t>(kept) != spot) {
        std::fprintf(stderr, "the thread-local block is at %p, not at the spot %#lx\n",
                     static_cast<void*>(kept), static_cast<unsigned long>(spot));
        return 3;
    }
    *kept = std::malloc(100);
    std::printf("thread-local block at %p, %#lx into its page\n", static_cast<void*>(kept),
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(kept) & (kPage - 1)));
    std::fflush(stdout);

    for (void* block : taken)
        std::free(block);
    if (argc > 2 && std::strcmp(argv[2], "leak") == 0)
        dropABlock();
    return 0;
}
