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
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    std::vector<unsigned char> bytes;
    if (length > 0) {
        bytes.resize(static_cast<std::size_t>(length));
        if (PHYSFS_readBytes(file, bytes.data(), bytes.size()) != length) {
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

std::string lastError() {
    return std::error_code(errno, std::generic_category()).message();
}

} // namespace

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool replaceFileIn(const std::filesystem::path& folder, const std::string& name, const void* data,
                   std::size_t size) {
    const std::filesystem::path target = folder / name;
    const std::filesystem::path temporary = folder / (name + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::instance()->write("File error: Could not write file %s: %s\n", name.c_str(),
                               lastError().c_str());
        return false;
    }
    bool written = writeAll(fd, static_cast<const unsigned char*>(data), size);
    written = written && ::fsync(fd) == 0;
    const std::string failure = written ? std::string() : lastError();
    const bool closed = ::close(fd) == 0;
    std::error_code ec;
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
    syncFolder(folder);
    return true;
}

void mountGameContent(const std::string& contentDir) {
    PHYSFS_mount(contentDir.c_str(), "/", 0);
    static const char* const archives[] = {"font", "images", "maps", "shaders", "sprites"};
    for (const char* name : archives) {
        const std::string archive = contentDir + "/" + name + ".epk";
        PHYSFS_mount(archive.c_str(), name, 1);
    }
}

} // namespace qel
