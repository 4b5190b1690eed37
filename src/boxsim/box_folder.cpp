/*
 * Builds a box's folder and then keeps it in step with the commands its shell receives. Prepare
 * takes no lock, so it has to finish before connections call the other methods; it also sets the
 * command counter from the log it finds. LogCommand, DropsOn and SyncKeyStores share one mutex for
 * the counters and the key store files. One table describes both key stores, so preparing, denying
 * and syncing treat them alike.
 */
#include "box_folder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "box_hardware.h"
#include "box_layout.h"

namespace quenlor::boxsim {

// The closing nullptr ends the loop in Prepare, so new names go before it.
const char* const kBoxToolNames[] = {"swdevinfo", "writedeviceinfo", "skset",   "pm", "am",
                                     "input",     "getprop",         "busybox", "ls", "dd",
                                     "od",        "hexdump",         nullptr};

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so callers see a missing file and an
// empty one alike.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// A name written with echo ends in a newline that must not reach the file name: " abc\n" gives
// first = 1, last = 3 and so the three characters "abc". Text of blanks alone gives an empty
// string.
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The name becomes the last part of a path under keys/, so anything that would lead to another
// folder is refused: "../x" for its slash, ".." by itself.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Store is the folder name under keys/, Dir finds the folder that the shell sees, and the three
// file names are relative to Dir.
struct KeyStore {
    const char* Store;
    fs::path (*Dir)(const fs::path&);
    const char* NameFile;
    const char* WriteFile;
    const char* ReadFile;
};

const KeyStore kKeyStores[] = {
    {"unifykeys", UnifykeysDir, "name", "write", "read"},
    {"aml_keys", AmlKeysDir, "key_name", "key_write", "key_read"},
};

// The read file shows what is stored under the selected name, as the box's driver does on a
// read. A read file removed from the folder stays missing: a box without the read path.
void ServeKeyRead(const fs::path& dir, const KeyStore& store) {
    const fs::path readFile = store.Dir(dir) / store.ReadFile;
    std::error_code ec;
    if (!fs::exists(readFile, ec)) {
        return;
    }
    // With no usable name selected, or nothing stored under it, the read file becomes empty
    // instead of keeping the previous key's value.
    const std::string name = Trimmed(ReadAll(store.Dir(dir) / store.NameFile));
    WriteAll(readFile,
             IsPlainName(name) ? ReadAll(StoredKeyPath(dir, store.Store, name)) : std::string());
}

// A shell without root: the partitions and the key stores' files refuse it, so the shell,
// dd and cat say "Permission denied" as they do on such a box.
std::string DenyShell(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const char* partition : kPartitions) {
        files.push_back(PartitionPath(dir, partition));
    }
    for (const auto& store : kKeyStores) {
        for (const char* file : {store.NameFile, store.WriteFile, store.ReadFile}) {
            files.push_back(store.Dir(dir) / file);
        }
    }
    // Only unifykeys has an attach file, so it stands outside the table.
    files.push_back(UnifykeysDir(dir) / "attach");
    for (const fs::path& file : files) {
        std::error_code ec;
        fs::permissions(file, fs::perms::none, ec);
        if (ec) {
            return "cannot take the shell's rights to " + file.string() + ": " + ec.message();
        }
    }
    return {};
}

}  // namespace

std::string BoxFolder::Prepare(const fs::path& selfPath) {
    const fs::path& dir = config_.Dir;
    std::error_code ec;
    for (const fs::path& sub :
         {dir / "dev" / "block", UnifykeysDir(dir), AmlKeysDir(dir), dir / "keys" / "unifykeys",
          dir / "keys" / "aml_keys", dir / "tools", dir / "props", CommandLogDir(dir),
          DataLocalPath(dir) / "tmp", ToolBinDir(dir)}) {
        // Parents are made as well, and a folder that already exists is no error, so a second run
        // passes through here unchanged.
        fs::create_directories(sub, ec);
        if (ec) {
            return "cannot make " + sub.string() + ": " + ec.message();
        }
    }
    for (const char* partition : kPartitions) {
        const fs::path path = PartitionPath(dir, partition);
        if (!fs::exists(path) && !WriteAll(path, std::string(kPartitionSize, '\0'))) {
            return "cannot make " + path.string();
        }
        // A shorter partition left in the folder grows to 4096 bytes with zeros at its end; a
        // longer one is left alone. If the size cannot be read, file_size returns the largest
        // value and nothing is resized.
        if (fs::file_size(path, ec) < kPartitionSize) {
            fs::resize_file(path, kPartitionSize, ec);
        }
    }
    // The selected name and any pending write are emptied on each start, while the keys already
    // stored under keys/ stay.
    for (const auto& store : kKeyStores) {
        for (const char* file : {store.NameFile, store.WriteFile, store.ReadFile}) {
            WriteAll(store.Dir(dir) / file, "");
        }
    }
    WriteAll(UnifykeysDir(dir) / "attach", "");
    // Properties are rebuilt from the options, so one that was set or changed in an earlier run
    // does not linger.
    fs::remove_all(dir / "props", ec);
    fs::create_directories(dir / "props", ec);
    for (const auto& [name, value] : config_.Properties) {
        if (!WriteAll(PropertyPath(dir, name), value)) {
            return "cannot store property " + name;
        }
    }
    if (std::string error = PrepareHardware(config_); !error.empty()) {
        return error;
    }
    for (const auto& entry : fs::directory_iterator(CommandLogDir(dir), ec)) {
        // A folder used before keeps its log: new commands go after the old ones.
        const std::string name = entry.path().filename().string();
        unsigned long number = 0;
        // "000012" gives 12, so the next command becomes 000013. A name without leading digits
        // leaves 0, which cannot lower the count.
        std::from_chars(name.data(), name.data() + name.size(), number);
        commandCount_ = std::max(commandCount_, number);
    }
    for (const char* const* tool = kBoxToolNames; *tool != nullptr; ++tool) {
        const fs::path link = ToolBinDir(dir) / *tool;
        // create_symlink fails on an existing path, so the old link goes first. Removing it before
        // the check for missing tools also takes away a link that an earlier run made.
        fs::remove(link, ec);
        if (std::find(config_.MissingTools.begin(), config_.MissingTools.end(), *tool) !=
            config_.MissingTools.end()) {
            continue;
        }
        fs::create_symlink(selfPath, link, ec);
        if (ec) {
            return "cannot link " + link.string() + ": " + ec.message();
        }
    }
    // Comes last, because without root the simulator itself could no longer write these files
    // afterwards.
    return config_.NotRoot ? DenyShell(dir) : std::string();
}

void BoxFolder::LogCommand(const std::string& command) {
    // Held from counting to writing, so two connections cannot get the same number.
    std::lock_guard<std::mutex> lock(mutex_);
    char name[32];
    std::snprintf(name, sizeof name, "%06lu", ++commandCount_);
    WriteAll(CommandLogDir(config_.Dir) / name, command);
    // Each round of the scan's identity is three getprops.
    if (config_.ChangeAfterRounds > 0 && command.rfind("getprop ", 0) == 0 &&
        ++getprops_ == 3 * config_.ChangeAfterRounds + 1) {
        for (const auto& [property, value] : config_.LaterProperties) {
            WriteAll(PropertyPath(config_.Dir, property), value);
        }
        if (!config_.LaterCid.empty()) {
            WriteAll(CidPath(config_.Dir), config_.LaterCid + "\n");
        }
    }
}

bool BoxFolder::DropsOn(const std::string& command) {
    if (config_.DropOn.empty() || command.find(config_.DropOn) == std::string::npos) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A DropAt of 0 drops on every match and counts nothing. With 3, the first two matches pass,
    // the third drops, and later ones pass again because the count has gone beyond it.
    return config_.DropAt == 0 || ++dropMatches_ == config_.DropAt;
}

void BoxFolder::SyncKeyStores() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& store : kKeyStores) {
        const fs::path writeFile = store.Dir(config_.Dir) / store.WriteFile;
        const std::string value = ReadAll(writeFile);
        // An empty write file means that nothing was written since the last sync. It is emptied
        // again even when the value is not kept, or the same bytes would be stored later under
        // another name.
        if (!value.empty()) {
            const std::string name = Trimmed(ReadAll(store.Dir(config_.Dir) / store.NameFile));
            if (IsPlainName(name) && !config_.LoseWrites) {
                WriteAll(StoredKeyPath(config_.Dir, store.Store, name), value);
            }
            WriteAll(writeFile, "");
        }
        // After the store step, so a value just written already shows in the read file.
        ServeKeyRead(config_.Dir, store);
    }
}

}  // namespace quenlor::boxsim
