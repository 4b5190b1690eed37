// The faults of a box's link, as real boxes show them: one that wants its host authorized and
// never says yes, one that drops the connection at the handshake, one whose shell never
// answers a command.
#include "adb_connection.h"
#include "adb_message.h"
#include "box_options.h"

namespace quenlor::boxsim {

bool ParseFaultOption(const std::string& option, const std::string* value, BoxConfig& box,
                      bool& consumed, std::string& error) {
    consumed = false;
    if (option == "--deny-auth") {
        box.DenyAuth = true;
    } else if (option == "--drop-at-connect") {
        box.DropAtConnect = true;
    } else if (option == "--hang-on") {
        if (value == nullptr || value->empty()) {
            error = "--hang-on needs a text";
            return true;
        }
        box.HangOn = *value;
        consumed = true;
    } else {
        return false;
    }
    return true;
}

void AdbConnection::Hang(Stream& stream) {
    std::unique_lock<std::mutex> lock(stream.Mutex);
    stream.Changed.wait(lock, [&stream] { return stream.Closed; });
    stream.Finished = true;
}

}  // namespace quenlor::boxsim
