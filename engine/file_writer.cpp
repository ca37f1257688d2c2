#include "engine/file_writer.h"

#include "engine/log.h"

#include <physfs.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace qel {

namespace {

struct Job {
    std::filesystem::path target;
    std::vector<unsigned char> bytes;
    bool remove = false;
};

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

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void replaceFile(const Job& job) {
    const std::filesystem::path temporary = job.target.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::instance()->write("File error: Could not write file %s\n", job.target.c_str());
        return;
    }
    const bool written = writeAll(fd, job.bytes.data(), job.bytes.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    std::error_code ec;
    if (!written || !closed) {
        Log::instance()->write("File error: Could not write file %s\n", job.target.c_str());
        std::filesystem::remove(temporary, ec);
        return;
    }
    std::filesystem::rename(temporary, job.target, ec);
    if (ec) {
        Log::instance()->write("File error: Could not replace file %s\n", job.target.c_str());
        std::filesystem::remove(temporary, ec);
        return;
    }
    syncFolder(job.target.parent_path());
}

void removeFile(const Job& job) {
    std::error_code ec;
    std::filesystem::remove(job.target, ec);
    if (ec) {
        Log::instance()->write("File error: Could not delete file %s\n", job.target.c_str());
        return;
    }
    syncFolder(job.target.parent_path());
}

class Writer {
public:
    ~Writer() { stop(); }

    void push(Job job) {
        std::unique_lock lock(mutex);
        // Only the newest request for a file matters; one already running is left to finish.
        std::erase_if(pending, [&](const Job& queued) { return queued.target == job.target; });
        pending.push_back(std::move(job));
        if (!thread.joinable()) {
            stopping = false;
            thread = std::thread([this] { run(); });
        }
        wake.notify_one();
    }

    void flush() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [&] { return pending.empty() && !busy; });
    }

    void stop() {
        {
            std::unique_lock lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (thread.joinable())
            thread.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !pending.empty(); });
            if (pending.empty())
                return; // stopping, and everything is written
            Job job = std::move(pending.front());
            pending.pop_front();
            busy = true;
            lock.unlock();
            if (job.remove)
                removeFile(job);
            else
                replaceFile(job);
            lock.lock();
            busy = false;
            if (pending.empty())
                idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> pending;
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

Writer& writer() {
    static Writer instance;
    return instance;
}

bool queue(const std::string& path, std::vector<unsigned char> bytes, bool remove) {
    const char* writeDir = PHYSFS_getWriteDir();
    if (!writeDir) {
        Log::instance()->write("File error: no write directory for %s\n", path.c_str());
        return false;
    }
    writer().push({std::filesystem::path(writeDir) / path, std::move(bytes), remove});
    return true;
}

} // namespace

bool queueFileWrite(const std::string& path, std::vector<unsigned char> bytes) {
    return queue(path, std::move(bytes), false);
}

bool queueFileDelete(const std::string& path) {
    return queue(path, {}, true);
}

void flushFileWrites() {
    writer().flush();
}

void stopFileWriter() {
    writer().stop();
}

} // namespace qel
