// The engine's cache of loaded files: every asset is requested by its PhysicsFS path and type and
// shared, reference-counted, while any handle to it lives.
#pragma once

#include <SDL.h>
#include <physfs.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace qel {

class ContentManager;

// Builds one T from an open PhysicsFS file; may request further content from the manager.
// Each content type's owner defines the explicit specialisation next to the type.
template <class T>
std::unique_ptr<T> loadAsset(ContentManager& manager, const std::string& path, PHYSFS_File* file);

// One cached asset, type-erased.
class ContentBase {
public:
    virtual ~ContentBase() = default;
    // Re-reads the entry's file in place; false (and a log line) when it cannot.
    virtual bool reload(ContentManager& manager) = 0;
    // The type of the asset this entry holds; requests match on it together with the path, so
    // one path asked for as two types is never handed out as the wrong one.
    virtual const std::type_info& contentType() const = 0;

    std::string path;                  // the PhysicsFS path exactly as requested
    std::int64_t modificationTime = 0; // PHYSFS_stat's time at creation (0 when unknown)
    std::int32_t referenceCount = 0;   // live handles
    bool flag = false;                 // recorded from the request that created the entry
};

namespace content_detail {
// Opens the entry's file for a reload; null (and a log line) when missing or empty.
PHYSFS_File* openForReload(const std::string& path);
} // namespace content_detail

template <class T>
class ContentEntry : public ContentBase {
public:
    ~ContentEntry() override {
        onReload = nullptr;
        content.reset();
    }

    bool reload(ContentManager& manager) override {
        PHYSFS_File* file = content_detail::openForReload(path);
        if (!file)
            return false;
        content.reset();
        content = loadAsset<T>(manager, path, file);
        PHYSFS_close(file);
        if (onReload && content)
            onReload(*content);
        return true;
    }

    const std::type_info& contentType() const override { return typeid(T); }

    std::unique_ptr<T> content; // null when the file was missing or unreadable
    std::function<void(T&)> onReload;
};

// A counted reference to one entry. A handle from a failed load is not empty but reaches no
// object: test it (or get()) before use.
template <class T>
class ContentHandle {
public:
    ContentHandle() = default;
    ContentHandle(const ContentHandle& other) : entry_(other.entry_) {
        if (entry_)
            ++entry_->referenceCount;
    }
    ContentHandle(ContentHandle&& other) noexcept : entry_(std::exchange(other.entry_, nullptr)) {}
    ContentHandle& operator=(const ContentHandle& other) {
        if (this != &other) {
            if (other.entry_)
                ++other.entry_->referenceCount;
            release();
            entry_ = other.entry_;
        }
        return *this;
    }
    ContentHandle& operator=(ContentHandle&& other) noexcept {
        if (this != &other) {
            release();
            entry_ = std::exchange(other.entry_, nullptr);
        }
        return *this;
    }
    ~ContentHandle() { release(); }

    // Gives the reference back; the entry itself stays in the manager.
    void release() {
        if (entry_) {
            --entry_->referenceCount;
            entry_ = nullptr;
        }
    }

    ContentEntry<T>* entry() const { return entry_; }
    bool empty() const { return entry_ == nullptr; }
    T* get() const { return entry_ ? entry_->content.get() : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    // True when the handle reaches a loaded object.
    explicit operator bool() const { return get() != nullptr; }

private:
    friend class ContentManager;
    // Adopts a reference the manager has already counted.
    explicit ContentHandle(ContentEntry<T>* entry) : entry_(entry) {}

    ContentEntry<T>* entry_ = nullptr;
};

class ContentManager {
public:
    ContentManager();
    // Deletes every entry, newest first (assets that hold handles to older ones go before them),
    // whatever its count: no handle may outlive the manager.
    ~ContentManager();
    ContentManager(const ContentManager&) = delete;
    ContentManager& operator=(const ContentManager&) = delete;

    // Returns a handle to the live entry of this type and path, or loads the file into a new
    // entry. A failed load still gives an entry (and handle) without content. The callback runs
    // once on a fresh load and after every reload; it is ignored when the entry is shared.
    template <class T>
    ContentHandle<T> get(const std::string& path, std::function<void(T&)> onReload = {},
                         bool flag = true);

    // Deletes every entry no handle refers to; the others keep their order.
    void purgeUnused();

    std::vector<std::unique_ptr<ContentBase>> entries; // in creation order
    SDL_mutex* mutex;

private:
    // Under the lock: the first live entry of this type and path, its count raised; else null.
    ContentBase* acquireLive(const std::string& path, const std::type_info& type);
    // Opens the file for a first load; null (and a log line) when missing or unreadable.
    static PHYSFS_File* openForLoad(const std::string& path);
    static std::int64_t modificationTimeOf(const std::string& path);
};

template <class T>
ContentHandle<T> ContentManager::get(const std::string& path, std::function<void(T&)> onReload,
                                     bool flag) {
    if (ContentBase* live = acquireLive(path, typeid(T)))
        return ContentHandle<T>(static_cast<ContentEntry<T>*>(live));

    // Loaders may request further content, so they run outside the lock.
    std::unique_ptr<T> object;
    if (PHYSFS_File* file = openForLoad(path)) {
        object = loadAsset<T>(*this, path, file);
        PHYSFS_close(file);
    }

    // Every request comes from the main thread; a manager whose mutex could not be created
    // works unlocked rather than refusing all content.
    if (mutex && SDL_LockMutex(mutex) != 0)
        return ContentHandle<T>();
    if (onReload && object)
        onReload(*object);
    auto entry = std::make_unique<ContentEntry<T>>();
    entry->path = path;
    entry->modificationTime = modificationTimeOf(path);
    entry->flag = flag;
    entry->content = std::move(object);
    entry->onReload = std::move(onReload);
    entry->referenceCount = 1;
    ContentEntry<T>* raw = entry.get();
    entries.push_back(std::move(entry));
    if (mutex)
        SDL_UnlockMutex(mutex);
    return ContentHandle<T>(raw);
}

} // namespace qel
