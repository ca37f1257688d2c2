/*
 * Moves file replacement and deletion onto one background thread, which starts on demand. Requests
 * pass from queue to Writer::push, and run takes them in order and carries them out with
 * replaceFileIn or removeFile. One mutex guards the queue and both flags; wake tells the thread
 * about work or a stop, and idle tells flush that nothing is queued or running.
 */
#include "engine/file_writer.h"

#include "engine/file_io.h"
#include "engine/log.h"

#include <physfs.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace qel {

namespace {

struct Job {
    // Taken when the request is queued, so the thread need not ask PhysicsFS.
    std::filesystem::path folder;
    std::string name;
    std::vector<unsigned char> bytes;
    bool remove = false;
};

// A file that is already gone is no error. Unlike replaceFileIn, this removes a symbolic link
// itself, not the file it names.
void removeFile(const Job& job) {
    std::error_code ec;
    std::filesystem::remove(job.folder / job.name, ec);
    if (ec) {
        Log::instance()->write("File error: Could not delete file %s: %s\n", job.name.c_str(),
                               ec.message().c_str());
        return;
    }
    syncFolder(job.folder);
}

class Writer {
public:
    ~Writer() { stop(); }

    void push(Job job) {
        std::unique_lock lock(mutex);
        // Only the newest request for a file matters; one already running is left to finish.
        std::erase_if(pending, [&](const Job& queued) {
            return queued.folder == job.folder && queued.name == job.name;
        });
        // The newest request goes to the back: with A and B waiting, another A leaves B, A.
        pending.push_back(std::move(job));
        startLocked();
        wake.notify_one();
    }

    void start() {
        std::unique_lock lock(mutex);
        startLocked();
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
        // Joined without the lock, which run needs to drain the queue and return.
        if (thread.joinable())
            thread.join();
    }

private:
    void startLocked() {
        if (!thread.joinable()) {
            // Cleared so that a thread started after a stop does not end as soon as its queue is
            // empty.
            stopping = false;
            thread = std::thread([this] { run(); });
        }
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !pending.empty(); });
            if (pending.empty())
                return; // stopping, and everything is written
            Job job = std::move(pending.front());
            pending.pop_front();
            // Set under the same lock as the pop; otherwise flush could see an empty queue while
            // this job is still unwritten.
            busy = true;
            // Released during the disk work, so that push does not wait for it.
            lock.unlock();
            if (job.remove)
                removeFile(job);
            else
                replaceFileIn(job.folder, job.name, job.bytes.data(), job.bytes.size());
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
    writer().push({writeDir, path, std::move(bytes), remove});
    return true;
}

} // namespace

void startFileWriter() {
    writer().start();
}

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
