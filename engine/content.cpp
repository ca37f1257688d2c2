#include "engine/content.h"

#include "engine/log.h"

namespace qel {

namespace content_detail {

PHYSFS_File* openForReload(const std::string& path) {
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file) {
        Log::instance()->write("File error: Could not open file %s\n", path.c_str());
        return nullptr;
    }
    if (PHYSFS_fileLength(file) <= 0) {
        Log::instance()->write("File error: File %s was empty\n", path.c_str());
        PHYSFS_close(file);
        return nullptr;
    }
    Log::instance()->write("File %s was reloaded\n", path.c_str());
    return file;
}

} // namespace content_detail

ContentManager::ContentManager() : mutex(SDL_CreateMutex()) {}

ContentManager::~ContentManager() {
    while (!entries.empty())
        entries.pop_back();
    if (mutex)
        SDL_DestroyMutex(mutex);
}

void ContentManager::purgeUnused() {
    // Deleting an entry may release handles its asset held to other entries; the vector is only
    // touched here, so those simply have lower counts when they are visited.
    std::vector<std::unique_ptr<ContentBase>> kept;
    kept.reserve(entries.size());
    std::vector<std::unique_ptr<ContentBase>> old = std::move(entries);
    entries.clear();
    for (std::unique_ptr<ContentBase>& entry : old) {
        if (entry->referenceCount > 0)
            kept.push_back(std::move(entry));
        else
            entry.reset();
    }
    entries = std::move(kept);
}

ContentBase* ContentManager::acquireLive(const std::string& path, const std::type_info& type) {
    // A mutex that cannot be locked skips the search: the file is loaded as if new.
    if (mutex && SDL_LockMutex(mutex) != 0)
        return nullptr;
    ContentBase* found = nullptr;
    for (const std::unique_ptr<ContentBase>& entry : entries) {
        if (entry->referenceCount > 0 && entry->path == path && entry->contentType() == type) {
            ++entry->referenceCount;
            found = entry.get();
            break;
        }
    }
    if (mutex)
        SDL_UnlockMutex(mutex);
    return found;
}

PHYSFS_File* ContentManager::openForLoad(const std::string& path) {
    if (!PHYSFS_exists(path.c_str())) {
        Log::instance()->writeOnce("File does not exist: %s\n", path.c_str());
        return nullptr;
    }
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        Log::instance()->write("PHYSFS error: %s\n",
                               PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
    return file;
}

std::int64_t ContentManager::modificationTimeOf(const std::string& path) {
    PHYSFS_Stat stat;
    if (!PHYSFS_stat(path.c_str(), &stat))
        return 0;
    return stat.modtime;
}

} // namespace qel
