#pragma once
// A file opened (made when missing) and locked whole for the span of one read-edit or one
// append, against other processes and other threads alike: flock on POSIX, LockFileEx on
// Windows. Exclusive for writers, shared for readers. config.ini's writers lock a file beside
// it; the Windows ledger's journal locks itself.
#include <cstdint>
#include <string>

namespace quenlor {

class LockedFile {
  public:
    enum class Mode { Shared, Exclusive };

    // Waits for the lock. Only a regular file is opened (never a FIFO or a device, so nothing
    // is waited on); see Locked().
    LockedFile(const std::string& path, Mode mode);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool Locked() const { return locked_; }
    // Why the last step failed, one line ("cannot lock PATH: reason"); empty while all went well.
    const std::string& Failure() const { return failure_; }

    // The whole file from its start; false on a read error.
    bool ReadAll(std::string& bytes);
    // Writes at the end of the file and flushes it to the disk before returning (Exclusive only).
    bool Append(const std::string& bytes);
    // Empties the file, keeping it (and so the lock others wait on); on the disk when this
    // returns (Exclusive only).
    bool Truncate();

  private:
    bool Fail(const std::string& what);

    std::string path_;
    std::intptr_t handle_ = -1;
    bool locked_ = false;
    std::string failure_;
};

namespace detail {
// Writes every byte to an open file (a POSIX descriptor, a Windows HANDLE), however many
// writes it takes; false on an error.
bool WriteAll(std::intptr_t handle, const std::string& bytes);
}  // namespace detail

}  // namespace quenlor
