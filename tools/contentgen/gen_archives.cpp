// Packs the staged files of each archive folder into content/<name>.epk (zip), with the files at
// the archive's root because the game mounts each archive at its folder name. The archive is
// byte-identical on every run: entries sorted by name, one fixed modification time, one fixed
// compression; it is written to a temporary file that replaces the old one only when the bytes
// differ, so an unchanged archive keeps its time stamp.
#include "generator.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace contentgen {
namespace {

constexpr const char* kArchives[] = {"font", "images", "maps", "shaders", "sprites"};

struct StagedFile {
    std::string name; // path inside the archive, '/'-separated
    std::string bytes;
};

bool readAll(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof())
        return false;
    bytes = ss.str();
    return true;
}

// Every regular file under dir, sorted by its archive name.
bool collect(const std::filesystem::path& dir, std::vector<StagedFile>& files) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return true;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        StagedFile file;
        file.name = std::filesystem::relative(it->path(), dir, ec).generic_string();
        if (ec || !readAll(it->path(), file.bytes)) {
            fail("cannot read staged file " + it->path().string());
            return false;
        }
        files.push_back(std::move(file));
    }
    if (ec) {
        fail("cannot list " + dir.string() + ": " + ec.message());
        return false;
    }
    std::sort(files.begin(), files.end(),
              [](const StagedFile& a, const StagedFile& b) { return a.name < b.name; });
    return true;
}

// One fixed time for every entry. Zip stores local date and time fields, which libzip derives
// with the local time zone; building the time from a local date makes the fields the same in
// every zone.
std::time_t fixedModificationTime() {
    std::tm date{};
    date.tm_year = 2020 - 1900;
    date.tm_mon = 0;
    date.tm_mday = 1;
    date.tm_hour = 12;
    date.tm_isdst = -1;
    return std::mktime(&date);
}

bool writeZip(const std::filesystem::path& target, const std::vector<StagedFile>& files) {
    int error = 0;
    zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        fail("cannot create " + target.string() + ": " + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return false;
    }
    const std::time_t mtime = fixedModificationTime();
    for (const StagedFile& file : files) {
        // The buffers outlive zip_close, which is when libzip reads them.
        zip_source_t* source = zip_source_buffer(archive, file.bytes.data(), file.bytes.size(), 0);
        zip_int64_t index = -1;
        if (source) {
            index = zip_file_add(archive, file.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0)
                zip_source_free(source);
        }
        if (index < 0 ||
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     9) != 0 ||
            zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), mtime, 0) != 0 ||
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, 0100644u << 16) != 0) {
            fail("cannot add " + file.name + " to " + target.string() + ": " +
                 zip_strerror(archive));
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) != 0) {
        fail("cannot write " + target.string() + ": " + zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}

bool packArchive(const Context& ctx, const std::string& name) {
    std::vector<StagedFile> files;
    if (!collect(ctx.staging / name, files))
        return false;
    const std::filesystem::path target = ctx.out / (name + ".epk");
    std::error_code ec;
    if (files.empty()) {
        // libzip writes no empty archives; with nothing staged the archive is left out (a
        // missing archive mounts as nothing) and a stale one from an earlier run goes away.
        std::filesystem::remove(target, ec);
        return true;
    }
    const std::filesystem::path tmp = ctx.out / (name + ".epk.tmp");
    std::filesystem::remove(tmp, ec);
    if (!writeZip(tmp, files)) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::string fresh, existing;
    if (!readAll(tmp, fresh)) {
        fail("cannot read back " + tmp.string());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    if (readAll(target, existing) && existing == fresh) {
        std::filesystem::remove(tmp, ec);
        return true;
    }
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        fail("cannot replace " + target.string() + ": " + ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool packArchives(const Context& ctx) {
    bool ok = true;
    for (const char* name : kArchives)
        ok = packArchive(ctx, name) && ok;
    return ok;
}

StepRegistration reg("archives", OrderArchives, packArchives);

} // namespace
} // namespace contentgen
