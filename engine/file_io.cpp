#include "engine/file_io.h"

#include "engine/log.h"

#include <physfs.h>

#include <cstdio>
#include <filesystem>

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
    const std::string tmpName = path + ".tmp";
    PHYSFS_File* file = PHYSFS_openWrite(tmpName.c_str());
    if (!file) {
        Log::instance()->write("File error: Could not write file %s: %s\n", path.c_str(),
                               PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
        return false;
    }
    const bool written = PHYSFS_writeBytes(file, data, size) == static_cast<PHYSFS_sint64>(size);
    const bool closed = PHYSFS_close(file) != 0;
    if (!written || !closed) {
        Log::instance()->write("File error: Could not write file %s\n", path.c_str());
        PHYSFS_delete(tmpName.c_str());
        return false;
    }
    // PhysicsFS has no rename; the write directory is a real folder, so replace it there.
    std::error_code ec;
    const std::filesystem::path dir(writeDir);
    std::filesystem::rename(dir / tmpName, dir / path, ec);
    if (ec) {
        Log::instance()->write("File error: Could not replace file %s\n", path.c_str());
        PHYSFS_delete(tmpName.c_str());
        return false;
    }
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
