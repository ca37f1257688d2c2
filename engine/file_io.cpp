/*
 * Reads go through PhysicsFS's search path, while writes bypass it and use system calls on the
 * write directory, because PhysicsFS has no sync or rename. A write passes from writeFileAtomic to
 * replaceFileIn, which finds the real target with writeTarget, fills a temporary file beside it
 * with writeAll, syncs it, renames it over the target and finishes with syncFolder. useGameFolders
 * has to succeed before any of this, since it sets the write directory that both writeFileAtomic
 * and whyUnreadable ask for.
 */
#include "engine/file_io.h"

#include "engine/log.h"

#include <physfs.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace qel {

std::optional<std::vector<unsigned char>> readFile(const std::string& path) {
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file) {
        Log::instance()->write("File error: Could not open file %s\n", path.c_str());
        return std::nullopt;
    }
    // An empty file gives an empty vector rather than an empty optional, so callers must test the
    // optional, not the size.
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    std::vector<unsigned char> bytes;
    if (length > 0) {
        bytes.resize(static_cast<std::size_t>(length));
        if (PHYSFS_readBytes(file, bytes.data(), bytes.size()) != length) {
            // The reason is fetched before PHYSFS_close, which could put its own error in place of
            // this one.
            Log::instance()->write("File error: Could not read file %s: %s\n", path.c_str(),
                                   PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
            PHYSFS_close(file);
            return std::nullopt;
        }
    }
    PHYSFS_close(file);
    return bytes;
}

bool writeFileAtomic(const std::string& path, const void* data, std::size_t size) {
    const char* writeDir = PHYSFS_getWriteDir();
    if (!writeDir) {
        Log::instance()->write("File error: no write directory for %s\n", path.c_str());
        return false;
    }
    return replaceFileIn(writeDir, path, data, size);
}

namespace {

// write may take only part of the data: of 10000 bytes it may accept 4096, and the loop then
// offers the other 5904. A call interrupted by a signal is repeated; a return of zero ends the
// loop, which could otherwise spin forever.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads errno, so it must run before another system call can overwrite the value.
std::string lastError() {
    return std::error_code(errno, std::generic_category()).message();
}

// The file a write to path lands in: path itself, or the end of its chain of symbolic links
// (which need not exist yet). Empty, with ec set, when a link cannot be read or the chain loops.
std::filesystem::path writeTarget(const std::filesystem::path& path, std::error_code& ec) {
    namespace fs = std::filesystem;
    fs::path at = path;
    // As many links as the system itself follows before it gives up (ELOOP).
    for (int hops = 0; hops < 40; ++hops) {
        const fs::file_status status = fs::symlink_status(at, ec);
        // A missing file is a valid target, as on a first save, but the status call may set ec for
        // it; hence the clear.
        if (status.type() == fs::file_type::not_found || (!ec && !fs::is_symlink(status))) {
            ec.clear();
            return at;
        }
        if (ec)
            return {};
        const fs::path next = fs::read_symlink(at, ec);
        if (ec)
            return {};
        // A relative link counts from the folder that holds it: /a/x pointing to ../b/y becomes
        // /a/../b/y. The dots stay in, because the system must resolve them when a folder on the
        // way is itself a link.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

} // namespace

void syncFolder(const std::filesystem::path& folder) {
    // The descriptor exists only to give fsync a folder to work on; O_DIRECTORY makes the open
    // fail on anything else.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool replaceFileIn(const std::filesystem::path& folder, const std::string& name, const void* data,
                   std::size_t size) {
    std::error_code ec;
    const std::filesystem::path target = writeTarget(folder / name, ec);
    if (ec) {
        Log::instance()->write("File error: Could not write file %s: %s\n", name.c_str(),
                               ec.message().c_str());
        return false;
    }
    // Beside the file it replaces, so that the rename stays inside one file system.
    const std::filesystem::path temporary =
        target.parent_path() / (target.filename().string() + ".tmp");
    // O_TRUNC empties a temporary file left over from an interrupted run. The name is fixed, so
    // two writes to one target must not overlap.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::instance()->write("File error: Could not write file %s: %s\n", name.c_str(),
                               lastError().c_str());
        return false;
    }
    bool written = writeAll(fd, static_cast<const unsigned char*>(data), size);
    // The bytes must be on disk before the rename, or a power cut could leave the target's name on
    // an incomplete file.
    written = written && ::fsync(fd) == 0;
    // Kept now because close may change errno. The close runs even after a failure, to release the
    // descriptor, and can itself report a late write error.
    const std::string failure = written ? std::string() : lastError();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        Log::instance()->write("File error: Could not write file %s: %s\n", name.c_str(),
                               written ? lastError().c_str() : failure.c_str());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        Log::instance()->write("File error: Could not replace file %s: %s\n", name.c_str(),
                               ec.message().c_str());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    // The target's own folder, which differs from the folder argument when a link led elsewhere.
    syncFolder(target.parent_path());
    return true;
}

std::string whyUnreadable(const std::string& name, const std::string& physfsReason) {
    const char* writeDir = PHYSFS_getWriteDir();
    if (!writeDir)
        return {};
    const std::filesystem::path path = std::filesystem::path(writeDir) / name;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Tested before ec, which may also be set for a missing file.
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    if (ec)
        return ec.message();
    // A folder would pass the read-only open below, so it is ruled out first.
    if (std::filesystem::is_directory(status))
        return "it is a folder";
    // Non-blocking, so that a named pipe in the file's place cannot hold the game up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    ::close(fd);
    return physfsReason.empty() ? std::string("PhysicsFS refuses it") : physfsReason;
}

bool useGameFolders() {
    if (!PHYSFS_setSaneConfig("Ambermoth", "QORVA", "7z", 0, 1))
        return false;
    // PhysicsFS refuses symbolic links by default. Without this, replaceFileIn would write through
    // a linked file that readFile could not open again.
    PHYSFS_permitSymbolicLinks(1);
    return true;
}

void mountGameContent(const std::string& contentDir) {
    // The 0 puts the folder ahead of what is already mounted and the 1 below appends the archives,
    // so a loose maps/x wins over x inside maps.epk.
    PHYSFS_mount(contentDir.c_str(), "/", 0);
    static const char* const archives[] = {"font", "images", "maps", "shaders", "sprites"};
    for (const char* name : archives) {
        const std::string archive = contentDir + "/" + name + ".epk";
        PHYSFS_mount(archive.c_str(), name, 1);
    }
}

} // namespace qel
