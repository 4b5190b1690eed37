/*
 * Turns the command line into one BoxConfig per --box, or into a single error. ParseOptions first
 * looks for help and version, then walks the arguments once: --box adds a config, and each later
 * option changes the newest one. An option is offered to the fault, shell fault and hardware
 * parsers before the chain here tries it. Rules that span several options or boxes are checked
 * after the walk, since the order within a group is free. A failure clears the boxes, so no caller
 * gets a half-read list.
 */
#include "box_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <set>

namespace quenlor::boxsim {

const char* const kUsage =
    "usage: quenlor-boxsim --box ADDRESS:PORT[,PORT...] --dir FOLDER [--equipment TEXT]\n"
    "         [--build-id TEXT] [--model TEXT] [--deny-data-local] [--stb-port] [--mute]\n"
    "         [--delay-ms N] [--drop-on TEXT] [--user NAME] [--adb-keys FILE] [--lose-writes]\n"
    "         [--no-hexdump] [--deny-auth] [--drop-at-connect] [--hang-on TEXT] [--not-root]\n"
    "         [--missing-tool NAME]... [--drop-at N] [--changes-after N [--later-equipment TEXT]\n"
    "         [--later-build-id TEXT] [--later-model TEXT] [--later-cid HEX]]\n"
    "         [--cid HEX | --no-cid] [--cpu-serial HEX] [--box ...]...\n"
    "Plays one set-top box per --box group on this machine; the options after a --box belong\n"
    "to that box. Prints \"ready\" once every box listens; stops on SIGTERM or SIGINT.\n"
    "A box runs the shell lines it is sent, so ADDRESS must be a loopback one (127.x), and\n"
    "when started as root its shell runs as --user (default nobody).\n";

// HelpText prints the usage text and this list one after the other, and nothing ties them together
// in code: a new option needs an entry in both.
const std::vector<OptionHelp> kOptionHelp = {
    {"--box ADDRESS:PORT[,PORT...]",
     "a new box listening on these ADB ports only; ADDRESS must be 127.x, since a box runs "
     "every shell line it is sent"},
    {"--dir FOLDER", "the box's state (kept between runs)"},
    {"--equipment TEXT", "ro.build.equipment (unset when left out)"},
    {"--build-id TEXT", "ro.build.id (unset when left out)"},
    {"--model TEXT", "ro.product.model (unset when left out)"},
    {"--deny-data-local", "ls /data/local prints \"Permission denied\""},
    {"--stb-port", "also accepts TCP on port 30306"},
    {"--mute", "accepts TCP on its ports and never speaks ADB"},
    {"--delay-ms N", "waits N ms before every message it sends"},
    {"--drop-on TEXT", "drops the connection when a shell command contains TEXT, unrun"},
    {"--adb-keys FILE",
     "accepts only hosts holding one of the keys in FILE (adb's public key format, one a "
     "line); any other host is listed by adb as unauthorized"},
    {"--user NAME",
     "started as root: the box's shell runs as NAME (default nobody, never root); ignored "
     "otherwise"},
    {"--lose-writes", "accepts every write and keeps nothing"},
    {"--no-hexdump", "no hex-dump tool on the shell's PATH (od, hexdump, busybox)"},
    {"--deny-auth", "asks the host to authorize and never accepts its key"},
    {"--drop-at-connect", "drops the connection when the host's CNXN arrives"},
    {"--hang-on TEXT", "never answers a shell command that contains TEXT"},
    {"--not-root", "partitions and key stores refuse the shell: \"Permission denied\""},
    {"--missing-tool NAME", "leaves the box tool NAME off the shell's PATH (repeatable)"},
    {"--drop-at N", "with --drop-on: only the Nth command containing its text drops"},
    {"--changes-after N",
     "after N reads of the identity properties, answers the --later-... values instead"},
    {"--later-equipment TEXT", "ro.build.equipment once --changes-after has passed"},
    {"--later-build-id TEXT", "ro.build.id once --changes-after has passed"},
    {"--later-model TEXT", "ro.product.model once --changes-after has passed"},
    {"--later-cid HEX", "the eMMC's CID once --changes-after has passed"},
    {"--cid HEX",
     "the eMMC's CID in /sys/block/mmcblk0/device/cid (default: derived from --dir, so no two "
     "boxes share one)"},
    {"--no-cid", "no /sys/block/mmcblk0/device/cid"},
    {"--cpu-serial HEX",
     "the Serial line of /proc/cpuinfo (default: 0000000000000000, as on a SoC that shows none)"},
    {"--help", "prints this help and exits"},
    {"--version", "prints the version and exits"},
};

std::string HelpText() {
    std::string text = std::string(kUsage) + "\nOptions (each belongs to the --box before it):\n";
    for (const OptionHelp& option : kOptionHelp) {
        text += "  " + std::string(option.Option) + "\n      " + option.Text + "\n";
    }
    return text;
}

namespace {

// The whole text must be the number: "80x" stops before the end and is refused, as are an empty
// text, a leading blank or plus sign, and a value too large for int. out changes only on success.
bool ParseNumber(const std::string& text, int low, int high, int& out) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// Fills the address and ports in place and may leave them half filled when it returns false; the
// caller then drops the whole list.
bool ParseWhere(const std::string& text, BoxConfig& box) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    box.Address = text.substr(0, colon);
    in_addr parsed{};
    // inet_pton wants all four numbers, so "127.1" and host names such as "localhost" are refused.
    if (inet_pton(AF_INET, box.Address.c_str(), &parsed) != 1) {
        return false;
    }
    // The box runs every shell line it is sent (without authentication unless it lists
    // keys), so it listens where only this machine can reach it.
    if ((ntohl(parsed.s_addr) >> 24) != 127) {
        return false;
    }
    std::string rest = text.substr(colon + 1);
    std::size_t start = 0;
    for (;;) {
        const auto comma = rest.find(',', start);
        int port = 0;
        // For "5555,5556" the first turn has start 0 and comma 4, the second has start 5 and no
        // comma; the count is then huge and substr stops at the end of the text. A trailing comma
        // leaves an empty last item, which ParseNumber refuses.
        if (!ParseNumber(rest.substr(start, comma - start), 1, 65535, port)) {
            return false;
        }
        box.Ports.push_back(port);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// Used twice in ParseOptions: to know that these options take a value, and to find the property
// the value goes to.
const std::map<std::string, std::string> kPropertyOptions = {
    {"--equipment", "ro.build.equipment"},
    {"--build-id", "ro.build.id"},
    {"--model", "ro.product.model"},
};

// Faults of what a box keeps and shows of a burn. True when the option was one of them.
bool ParseReadBackFault(const std::string& option, BoxConfig& box) {
    if (option == "--lose-writes") {
        box.LoseWrites = true;
    } else if (option == "--no-hexdump") {
        box.NoHexDump = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
    ParsedOptions parsed;
    // Works on parsed by reference and returns a copy of it, so the result holds the message and
    // no boxes.
    const auto fail = [&parsed](const std::string& message) {
        parsed.Error = message;
        parsed.Boxes.clear();
        return parsed;
    };
    // Wherever they stand, before anything else can be refused.
    for (const std::string& option : args) {
        // Every argument is looked at, even one that stands as another option's value. The first
        // match decides between help and version.
        if (option == "--help" || option == "-h") {
            parsed.Help = true;
            return parsed;
        }
        if (option == "--version") {
            parsed.Version = true;
            return parsed;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Also guarantees that Boxes.back() below has an element.
        if (option != "--box" && parsed.Boxes.empty()) {
            return fail(option + " comes before the first --box");
        }
        // Lists only the options whose values are taken in this function; the check after it is
        // what keeps every ++i below within args. An option with a value that is added to the
        // chain must be added here too. The separate parsers get a null pointer instead and report
        // a missing value themselves.
        const bool takesValue = option == "--box" || option == "--dir" || option == "--delay-ms" ||
                                option == "--drop-on" || option == "--user" ||
                                option == "--adb-keys" || kPropertyOptions.count(option) != 0;
        if (takesValue && i + 1 >= args.size()) {
            return fail(option + " needs a value");
        }
        if (option == "--box") {
            // Added before its value is read, so that ParseWhere can write straight into it.
            parsed.Boxes.emplace_back();
            if (!ParseWhere(args[++i], parsed.Boxes.back())) {
                return fail("not ADDRESS:PORT[,PORT...] with a 127.x ADDRESS: " + args[i]);
            }
            continue;
        }
        // The reference holds for this turn only: the next --box may move the vector's elements.
        BoxConfig& box = parsed.Boxes.back();
        bool consumed = false;
        std::string faultError;
        // Only a look ahead. The next argument may be another option, so i moves on only if a
        // parser reports that it used the value.
        const std::string* value = i + 1 < args.size() ? &args[i + 1] : nullptr;
        // The first parser that knows the option ends the chain, and the error and consumed flag
        // are then its own.
        if (ParseFaultOption(option, value, box, consumed, faultError) ||
            ParseShellFaultOption(option, value, box, consumed, faultError) ||
            ParseHardwareOption(option, value, box, consumed, faultError)) {
            if (!faultError.empty()) {
                return fail(faultError);
            }
            i += consumed ? 1 : 0;
            continue;
        }
        if (option == "--dir") {
            // A relative folder is fixed against the current directory now, so that equal folders
            // compare equal below.
            box.Dir = std::filesystem::absolute(args[++i]).lexically_normal();
            // "/tmp/box/" keeps its final slash after normalizing and so has an empty file name;
            // its parent path is "/tmp/box". Otherwise the two spellings would pass as two folders
            // and derive two CIDs.
            if (!box.Dir.has_filename()) {
                box.Dir = box.Dir.parent_path();
            }
        } else if (kPropertyOptions.count(option) != 0) {
            // Given twice for one box, the later value replaces the earlier one.
            box.Properties[kPropertyOptions.at(option)] = args[++i];
        } else if (option == "--delay-ms") {
            // i already points at the value here, so the message shows what was typed. The limit
            // is ten minutes.
            if (!ParseNumber(args[++i], 0, 600000, box.DelayMs)) {
                return fail("--delay-ms needs milliseconds: " + args[i]);
            }
        } else if (option == "--drop-on") {
            box.DropOn = args[++i];
            // An empty DropOn means that the box never drops on a command, so an empty text would
            // silently switch the option off.
            if (box.DropOn.empty()) {
                return fail("--drop-on needs a text");
            }
        } else if (option == "--user") {
            box.User = args[++i];
            if (box.User.empty()) {
                return fail("--user needs a name");
            }
        } else if (option == "--adb-keys") {
            box.AdbKeysFile = args[++i];
            if (box.AdbKeysFile.empty()) {
                return fail("--adb-keys needs a file");
            }
        } else if (option == "--deny-data-local") {
            box.DenyDataLocal = true;
        } else if (option == "--stb-port") {
            box.StbPort = true;
        } else if (option == "--mute") {
            box.Mute = true;
        } else if (ParseReadBackFault(option, box)) {
            continue;
        } else {
            return fail("unknown option " + option);
        }
    }
    // Reached only with an empty argument list, since any other first argument than --box has
    // already failed.
    if (parsed.Boxes.empty()) {
        return fail("no --box given");
    }
    // Checked only now, so that --drop-at may stand before or after its --drop-on.
    for (const BoxConfig& box : parsed.Boxes) {
        if (box.DropAt > 0 && box.DropOn.empty()) {
            return fail("--drop-at needs --drop-on");
        }
        if (box.NoCid && !box.Cid.empty()) {
            return fail("--cid and --no-cid exclude each other");
        }
        // Without a later value the change in LogCommand would have nothing to write.
        if (box.ChangeAfterRounds > 0 && box.LaterProperties.empty() && box.LaterCid.empty()) {
            return fail("--changes-after needs a --later-... property");
        }
    }
    std::set<std::string> addresses;
    std::set<std::filesystem::path> dirs;
    for (const BoxConfig& box : parsed.Boxes) {
        // Comes before the test for duplicates, where two empty folders would be reported as
        // shared.
        if (box.Dir.empty()) {
            return fail("--box " + box.Address + " has no --dir");
        }
        if (!addresses.insert(box.Address).second || !dirs.insert(box.Dir).second) {
            return fail("two boxes share " + box.Address + " or " + box.Dir.string());
        }
    }
    return parsed;
}

}  // namespace quenlor::boxsim
