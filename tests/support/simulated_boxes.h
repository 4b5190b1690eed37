#pragma once
// Starts one quenlor-boxsim process playing the given boxes, each with a folder of its own
// under a fresh temporary folder; stops the process and removes the folders on destruction.
//
// ctest runs every test case as its own process, possibly in parallel with the other cases of
// the same executable: give every test case addresses of its own (127.x.y.z, each helper its
// own range), not just every executable.
#include <sys/types.h>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quenlor::test {

struct BoxSpec {
    std::string Address;              // e.g. "127.0.50.1"; every box its own address
    std::vector<int> Ports = {5555};  // the ADB ports it listens on
    std::string Equipment;            // ro.build.equipment; empty: not set
    std::string BuildId;              // ro.build.id; empty: not set
    std::string Model;                // ro.product.model; empty: not set
    bool DenyDataLocal = false;       // "ls /data/local" prints "Permission denied"
    bool StbPort = false;             // also accepts TCP on port 30306
    bool Mute = false;                // accepts TCP on its ports, never speaks ADB
    int DelayMs = 0;                  // waits this long before every message it sends
    std::string DropOn;               // drops the connection when a command contains this
    std::string User;                 // whom the shell runs as under root; empty: nobody
    bool LoseWrites = false;          // accepts every write and keeps nothing
    bool NoHexDump = false;           // no od, hexdump or busybox on the shell's PATH
    std::string AdbKeys;              // a file of the public keys it accepts; empty: any host
    bool DenyAuth = false;            // asks for authorization and never accepts
    bool DropAtConnect = false;       // drops the connection when the host's CNXN arrives
    std::string HangOn;               // never answers a command that contains this
    bool NotRoot = false;             // partitions and key stores refuse the shell
    std::string MissingTool;          // a box tool left off the shell's PATH
    int DropAt = 0;                   // with DropOn: only the Nth such command drops
    int ChangeAfterRounds = 0;        // after N rounds of the identity getprops, the Later...
    std::string LaterEquipment;
    std::string LaterBuildId;
    std::string LaterModel;
    std::string LaterCid;   // with ChangeAfterRounds: the CID after them
    std::string Cid;        // the eMMC's CID; empty: the simulator derives one from the folder
    bool NoCid = false;     // no CID file at all
    std::string CpuSerial;  // cpuinfo's Serial; empty: all zeros
};

class SimulatedBoxes {
  public:
    explicit SimulatedBoxes(std::vector<BoxSpec> boxes);
    ~SimulatedBoxes();
    SimulatedBoxes(const SimulatedBoxes&) = delete;
    SimulatedBoxes& operator=(const SimulatedBoxes&) = delete;

    // True once the simulator printed its ready line: every box listens.
    bool Ready() const { return ready_; }
    // What went wrong when not ready (the simulator's own message when it printed one).
    const std::string& Error() const { return error_; }

    // Box i is the i-th spec given to the constructor.
    const std::filesystem::path& Folder(std::size_t box) const { return folders_.at(box); }
    const std::string& Address(std::size_t box) const { return specs_.at(box).Address; }

    // length bytes of a partition ("mmcblk0p4", "mmcblk0p11", "mmcblk0p14") from offset.
    std::string PartitionBytes(std::size_t box, const std::string& partition, std::size_t offset,
                               std::size_t length) const;
    // The bytes stored as key name in store "unifykeys" or "aml_keys", exactly as the command
    // wrote them (an echo's trailing "\n" included); empty when never stored.
    std::string StoredKey(std::size_t box, const std::string& store, const std::string& name) const;
    bool HasStoredKey(std::size_t box, const std::string& store, const std::string& name) const;
    // What "<tool> <field> <value>" stored, for swdevinfo, writedeviceinfo and skset.
    std::string ToolValue(std::size_t box, const std::string& tool, const std::string& field) const;
    // One entry per call of pm, am or input: its arguments joined by blanks.
    std::vector<std::string> ToolCalls(std::size_t box, const std::string& tool) const;
    // The CID the box shows: Cid, or the one the simulator derived; empty with NoCid.
    std::string CidOf(std::size_t box) const;
    // Every shell command line the box received, in order, exactly as received.
    std::vector<std::string> CommandLog(std::size_t box) const;

    // Cuts the power of every box of this simulator: their ports stop answering and their
    // connections go silent without a word to the host. Once cut, only Stop (a kill) or
    // Restart (the same boxes powered up again, as they were) follow. True once it is dark.
    bool PowerCut();

    // Stops the simulator now (the destructor does it otherwise); the folders stay until
    // destruction so they can still be inspected.
    void Stop();
    // Stops the simulator when it runs and starts it again on the same folders: each box
    // comes back as a restarted box does, keeping what was written into it. True once ready.
    bool Restart();
    // After Stop: true when the simulator ended by itself on SIGTERM with exit status 0 (a
    // sanitizer report or a hang on the way out makes it false).
    bool StoppedCleanly() const { return stoppedCleanly_; }

  private:
    void Spawn();

    std::vector<BoxSpec> specs_;
    std::vector<std::filesystem::path> folders_;
    std::filesystem::path root_;
    pid_t pid_ = -1;
    bool ready_ = false;
    bool stoppedCleanly_ = false;
    bool dark_ = false;
    std::string error_;
};

}  // namespace quenlor::test
