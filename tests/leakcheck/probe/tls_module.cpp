// A module with thread-local data of its own. Loaded with dlopen, it gets its block for each thread
// from glibc's dynamic TLS allocator (through __tls_get_addr) the first time the thread uses it.
extern "C" {

__attribute__((tls_model("global-dynamic"))) thread_local void* keptBlock = nullptr;

void** keptBlockSlot() {
    return &keptBlock;
}
}
