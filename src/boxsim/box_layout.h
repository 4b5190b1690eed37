#pragma once
// Where a simulated box keeps its state inside its folder. The simulator and the test
// fixture both read these names, so the folder can be inspected without the simulator.
//
//   <dir>/dev/block/mmcblk0p4, mmcblk0p11, mmcblk0p14   eMMC partitions, kPartitionSize bytes
//   <dir>/sys/class/unifykeys/{attach,name,write,read}   unifykeys store, as the box shows it;
//   <dir>/sys/class/aml_keys/aml_keys/{key_name,key_write,key_read}
//                                                        "read"/"key_read" hold the value stored
//                                                        under the name selected last (kept
//                                                        missing once a test removes it)
//   <dir>/keys/unifykeys/<name>, <dir>/keys/aml_keys/<name>
//                                                        stored keys: the bytes written to
//                                                        "write"/"key_write" while <name> was
//                                                        selected, exactly as written
//   <dir>/tools/<tool>/<field>                           swdevinfo, writedeviceinfo, skset:
//                                                        "<tool> <field> <value...>" stores
//                                                        the value (arguments joined by blanks)
//   <dir>/tools/<tool>.log                               pm, am, input: one line per call,
//                                                        its arguments joined by blanks
//   <dir>/props/<name>                                   properties that getprop prints
//   <dir>/commands/000001, 000002, ...                   every shell command line received,
//                                                        one file each, bytes as received
//   <dir>/sys/block/mmcblk0/device/cid                   the eMMC's CID (missing with --no-cid)
//   <dir>/proc/cpuinfo                                   the SoC's description and Serial line
//   <dir>/data/local                                     the box's /data/local
//   <dir>/bin                                            the tools on the box shell's PATH
#include <cstddef>
#include <filesystem>
#include <string>

namespace quenlor::boxsim {

inline constexpr std::size_t kPartitionSize = 4096;
inline constexpr const char* kPartitions[] = {"mmcblk0p4", "mmcblk0p11", "mmcblk0p14"};

// Box paths the shell commands name, and where each lands inside the box's folder.
inline constexpr const char* kBoxDevBlock = "/dev/block/";
inline constexpr const char* kBoxSysClass = "/sys/class/";
inline constexpr const char* kBoxDataLocal = "/data/local";
inline constexpr const char* kBoxSysBlock = "/sys/block/";
inline constexpr const char* kBoxCpuInfo = "/proc/cpuinfo";

inline std::filesystem::path PartitionPath(const std::filesystem::path& dir,
                                           const std::string& partition) {
    return dir / "dev" / "block" / partition;
}

inline std::filesystem::path CidPath(const std::filesystem::path& dir) {
    return dir / "sys" / "block" / "mmcblk0" / "device" / "cid";
}

inline std::filesystem::path CpuInfoPath(const std::filesystem::path& dir) {
    return dir / "proc" / "cpuinfo";
}

inline std::filesystem::path UnifykeysDir(const std::filesystem::path& dir) {
    return dir / "sys" / "class" / "unifykeys";
}

inline std::filesystem::path AmlKeysDir(const std::filesystem::path& dir) {
    return dir / "sys" / "class" / "aml_keys" / "aml_keys";
}

// store is "unifykeys" or "aml_keys".
inline std::filesystem::path StoredKeyPath(const std::filesystem::path& dir,
                                           const std::string& store, const std::string& name) {
    return dir / "keys" / store / name;
}

inline std::filesystem::path ToolValuePath(const std::filesystem::path& dir,
                                           const std::string& tool, const std::string& field) {
    return dir / "tools" / tool / field;
}

inline std::filesystem::path ToolLogPath(const std::filesystem::path& dir,
                                         const std::string& tool) {
    return dir / "tools" / (tool + ".log");
}

inline std::filesystem::path PropertyPath(const std::filesystem::path& dir,
                                          const std::string& name) {
    return dir / "props" / name;
}

inline std::filesystem::path CommandLogDir(const std::filesystem::path& dir) {
    return dir / "commands";
}

inline std::filesystem::path DataLocalPath(const std::filesystem::path& dir) {
    return dir / "data" / "local";
}

inline std::filesystem::path ToolBinDir(const std::filesystem::path& dir) {
    return dir / "bin";
}

// Set in the environment of the box's shell so that the tools find their box.
inline constexpr const char* kBoxDirVariable = "QUENLOR_BOX_DIR";
inline constexpr const char* kDenyDataLocalVariable = "QUENLOR_BOX_DENY_DATA_LOCAL";
inline constexpr const char* kLoseWritesVariable = "QUENLOR_BOX_LOSE_WRITES";
inline constexpr const char* kNoHexDumpVariable = "QUENLOR_BOX_NO_HEXDUMP";

}  // namespace quenlor::boxsim
