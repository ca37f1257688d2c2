// Saves written off the frame: a background thread owns the temporary file, the fsync and the
// rename, so a checkpoint never waits for the disk.
#pragma once

#include <string>
#include <vector>

namespace qel {

// Starts the writer thread if it is not running. The game calls it at start-up, so that the
// first save of a session (a checkpoint, inside a step) only queues its bytes.
void startFileWriter();
// Queues the bytes to replace the file at path (relative to the write directory). The write is
// atomic and durable: temporary file, fsync, rename, fsync of the folder. A later request for
// the same path replaces one not yet started (the last write wins). False when there is no
// write directory.
bool queueFileWrite(const std::string& path, std::vector<unsigned char> bytes);
// Queues the removal of the file at path, ordered after every earlier request for it.
bool queueFileDelete(const std::string& path);
// Waits until every request queued so far has reached the disk (or failed, logged).
void flushFileWrites();
// Drains the queue and stops the thread; later requests start it again.
void stopFileWriter();

} // namespace qel
