#pragma once
// A box's folder (layout in box_layout.h): made ready before the box listens, and kept in
// step with what the box's shell commands did.
#include <filesystem>
#include <mutex>
#include <string>

#include "box_options.h"

namespace quenlor::boxsim {

// The tools a box's shell finds first on its PATH; each is this program under another name.
extern const char* const kBoxToolNames[];

class BoxFolder {
  public:
    explicit BoxFolder(BoxConfig config) : config_(std::move(config)) {}

    const BoxConfig& Config() const { return config_; }

    // Makes what is missing: partitions (zeros, kept when present), the key store files,
    // /data/local, the properties and the tool links to selfPath. Empty on success,
    // otherwise what failed.
    std::string Prepare(const std::filesystem::path& selfPath);

    // Records one command line exactly as received, before it runs; a box that changes its
    // properties after some rounds of getprop changes them here. Safe from several
    // connections at once.
    void LogCommand(const std::string& command);

    // True when the box drops its connection on this command (--drop-on, --drop-at).
    bool DropsOn(const std::string& command);

    // A value written to a key store's write file is stored under the name selected at that
    // moment (kept nowhere with --lose-writes), and the read file shows the value of the name
    // selected now; called after every command, since the box's kernel would do it on the
    // write and the read.
    void SyncKeyStores();

  private:
    BoxConfig config_;
    std::mutex mutex_;
    unsigned long commandCount_ = 0;
    int getprops_ = 0;
    int dropMatches_ = 0;
};

}  // namespace quenlor::boxsim
