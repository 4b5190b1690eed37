#pragma once
// Whom a box's shell runs as. A box runs every shell line it is sent, so a simulator started
// as root hands its shells to an unprivileged user; only the parts of the box's folder that
// the shell writes (partitions, key store files, tools' records, /data/local) become that
// user's, while the command log and the stored keys stay with the simulator.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace quenlor::boxsim {

struct BoxConfig;

struct BoxUser {
    std::string Name;
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// The user a simulator running with effective user id euid hands its shells to: the named one
// (nobody when name is empty) when euid is root, no one otherwise (the shell then runs as this
// process, and name is not looked at). Fills error for an unknown user or for root itself.
std::optional<BoxUser> ResolveBoxUser(const std::string& name, uid_t euid, std::string& error);

// Gives the box's shell parts of its folder to config.RunAs and checks that this user reaches
// the folder, its tools (links to selfPath) and the shell. Empty when done or when the box has
// no user of its own; otherwise what failed.
std::string HandOverBoxFolder(const BoxConfig& config, const std::filesystem::path& selfPath);

// Starts program in a process group of its own, with standard input from /dev/null, standard
// output and error on output, in folder dir, as user when one is given: supplementary groups,
// group and user are dropped in this order, each checked, before the program starts. A failed
// drop or start is reported on output and ends the child with status 127. Returns 0 or errno.
int StartBoxProcess(const char* program, char* const argv[], char* const envp[], int output,
                    const char* dir, const std::optional<BoxUser>& user, pid_t& pid);

}  // namespace quenlor::boxsim
