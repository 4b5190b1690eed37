/*
 * Plays a box's side of one adb connection. Serve reads messages in a loop and answers the
 * handshake; once the host has passed, each shell service it opens gets a stream with a worker
 * thread that runs the command and sends the output back. The reader passes the host's OKAY and
 * CLSE on to the worker through the stream's flags and condition variable. Where locks nest,
 * streamsMutex_ is taken before a stream's Mutex or sendMutex_.
 */
#include "adb_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "adb_message.h"
#include "shell_text.h"

namespace quenlor::boxsim {

namespace {

// Larger messages than any host sends are taken as a broken line.
constexpr std::uint32_t kLargestAccepted = 16 * 1024 * 1024;
// The most output one WRTE carries, whatever the host's CNXN allows: a host announcing 1 MiB gets
// 4096 bytes at a time, one announcing 100 gets 256.
constexpr std::size_t kShellChunk = 4096;

// The banner separates its fields with ";" and "=", so these and NUL become "_" in a value: "A;B"
// is sent as "A_B".
std::string BannerValue(const BoxConfig& box, const char* property) {
    const auto found = box.Properties.find(property);
    std::string value = found == box.Properties.end() ? "quenlor_box" : found->second;
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == ';' || c == '=' || c == '\0'; }, '_');
    return value;
}

// No shell_v2 feature: the host then uses the legacy "shell:" service, as with older boxes.
std::string Banner(const BoxConfig& box) {
    const std::string model = BannerValue(box, "ro.product.model");
    return "device::ro.product.name=" + model + ";ro.product.model=" + model +
           ";ro.product.device=" + model + ";features=";
}

}  // namespace

AdbConnection::AdbConnection(int socket, BoxFolder& box)
    : socket_(socket), box_(box), auth_(box.Config().AcceptedKeys) {}

// The workers are joined before the socket is closed; otherwise one could still send on a
// descriptor number that the system has already given to something else.
AdbConnection::~AdbConnection() {
    EndAllStreams();
    close(socket_);
}

// Wakes a recv blocked in Serve, which then returns. The descriptor stays open until the
// destructor closes it.
void AdbConnection::Shutdown() {
    shutdown(socket_, SHUT_RDWR);
}

// recv may deliver less than asked for, so this loops until length bytes are in. A length of 0
// succeeds without touching the socket, as for messages that carry no data.
bool AdbConnection::ReadExact(char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = recv(socket_, data, length, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AdbConnection::Send(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                         const std::string& data) {
    const std::string message = EncodeMessage(command, arg0, arg1, data);
    // The reader and the workers all send, and the lock keeps their messages from mixing. The
    // delay is slept while holding it, so it slows the whole connection, not one stream.
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (box_.Config().DelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(box_.Config().DelayMs));
    }
    std::size_t sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL turns a write to a closed line into an error return; without it SIGPIPE
        // could end the whole process.
        const ssize_t n = send(socket_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void AdbConnection::Answer(const AdbAuthGate::Reply& reply) {
    if (reply.What == AdbAuthGate::Reply::Connect) {
        Send(kCnxn, kProtocolVersion, kMaxData, Banner(box_.Config()));
    } else if (reply.What == AdbAuthGate::Reply::Token) {
        Send(kAuth, kAuthToken, 0, reply.Data);
    }
}

void AdbConnection::Serve() {
    if (box_.Config().Mute) {
        char sink[512];
        while (recv(socket_, sink, sizeof sink, 0) > 0 || errno == EINTR) {
        }
        return;
    }
    std::vector<char> header(kHeaderSize);
    for (;;) {
        if (!ReadExact(header.data(), header.size())) {
            return;
        }
        const auto h = DecodeHeader(std::string_view(header.data(), header.size()));
        // The length is checked before the buffer is allocated, so a garbled header cannot demand
        // gigabytes.
        if (!h || h->DataLength > kLargestAccepted) {
            return;
        }
        std::string data(h->DataLength, '\0');
        if (!ReadExact(data.data(), data.size())) {
            return;
        }
        if (!auth_.Passed() && h->Command != kCnxn && h->Command != kAuth) {
            continue;  // a host that has not proven its key gets nothing but the handshake
        }
        switch (h->Command) {
            case kCnxn:
                if (box_.Config().DropAtConnect) {
                    return;
                }
                // A box's shell service forwards its output in pieces of a few kilobytes.
                chunkSize_ = std::clamp<std::size_t>(h->Arg1, 256, kShellChunk);
                Answer(auth_.OnConnect());
                break;
            case kAuth:
                Answer(auth_.OnAuth(h->Arg0, data));
                break;
            case kOpen:
                if (!Open(h->Arg0, std::move(data))) {
                    return;
                }
                break;
            case kOkay: {
                std::lock_guard<std::mutex> lock(streamsMutex_);
                const auto found = streams_.find(h->Arg1);
                if (found != streams_.end()) {
                    Stream& s = *found->second;
                    std::lock_guard<std::mutex> streamLock(s.Mutex);
                    s.Acknowledged = true;
                    s.Changed.notify_all();
                }
                break;
            }
            // A message names its sender's stream id first and the receiver's second, so the reply
            // swaps the two.
            case kWrte:
                // Input for a command that reads none: acknowledged and dropped.
                Send(kOkay, h->Arg1, h->Arg0, {});
                break;
            case kClse:
                CloseStream(h->Arg1);
                break;
            default:
                break;  // STLS is never asked for by this box
        }
        ReapFinishedStreams();
    }
}

bool AdbConnection::Open(std::uint32_t remoteId, std::string service) {
    // Hosts end the service name with a NUL.
    while (!service.empty() && service.back() == '\0') {
        service.pop_back();
    }
    static constexpr std::string_view kShell = "shell:";
    if (service.rfind(kShell, 0) != 0) {
        // A local id of 0 tells the host that the open was refused; the connection itself goes on.
        Send(kClse, 0, remoteId, {});
        return true;
    }
    auto stream = std::make_unique<Stream>();
    stream->RemoteId = remoteId;
    stream->Command = service.substr(kShell.size());
    box_.LogCommand(stream->Command);
    std::lock_guard<std::mutex> lock(streamsMutex_);
    stream->LocalId = nextLocalId_++;
    // Sent before the worker starts, so the host knows the stream's id before any output arrives
    // for it.
    Send(kOkay, stream->LocalId, remoteId, {});
    if (box_.DropsOn(stream->Command)) {
        return false;  // a box that dies in the middle of a command
    }
    Stream& s = *stream;
    streams_[s.LocalId] = std::move(stream);
    // An empty HangOn would be found in every command, so it is ruled out first.
    const bool hangs =
        !box_.Config().HangOn.empty() && s.Command.find(box_.Config().HangOn) != std::string::npos;
    s.Worker = std::thread([this, &s, hangs] { hangs ? Hang(s) : RunStream(s); });
    return true;
}

void AdbConnection::RunStream(Stream& stream) {
    const std::string output = ToTerminalOutput(stream.Shell.Run(box_.Config(), stream.Command));
    box_.SyncKeyStores();
    // Copied once, so the loop's step and the length of each piece stay equal even if another CNXN
    // changes chunkSize_. With 4096, an output of 10000 bytes goes out as 4096, 4096 and 1808.
    const std::size_t chunk = chunkSize_;
    bool hostClosed = false;
    for (std::size_t at = 0; at < output.size() && !hostClosed; at += chunk) {
        {
            std::lock_guard<std::mutex> lock(stream.Mutex);
            // Cleared before the send: an OKAY can arrive before Send returns, and clearing it
            // afterwards would lose it and leave the worker waiting.
            stream.Acknowledged = false;
        }
        if (!Send(kWrte, stream.LocalId, stream.RemoteId, output.substr(at, chunk))) {
            break;
        }
        std::unique_lock<std::mutex> lock(stream.Mutex);
        stream.Changed.wait(lock, [&stream] { return stream.Acknowledged || stream.Closed; });
        hostClosed = stream.Closed;
    }
    {
        std::lock_guard<std::mutex> lock(stream.Mutex);
        // Read again because the loop may not have run at all, for empty output, or may have ended
        // on a failed send.
        hostClosed = stream.Closed;
    }
    if (!hostClosed) {
        Send(kClse, stream.LocalId, stream.RemoteId, {});
    }
    stream.Finished = true;
}

void AdbConnection::CloseStream(std::uint32_t localId) {
    std::lock_guard<std::mutex> lock(streamsMutex_);
    const auto found = streams_.find(localId);
    if (found == streams_.end()) {
        return;
    }
    Stream& s = *found->second;
    {
        std::lock_guard<std::mutex> streamLock(s.Mutex);
        // Set before the kill, so a worker whose command then ends sends at most one more piece
        // and no CLSE. The thread is not joined here; ReapFinishedStreams does that once it has
        // finished.
        s.Closed = true;
        s.Changed.notify_all();
    }
    s.Shell.Kill();
}

void AdbConnection::ReapFinishedStreams() {
    std::lock_guard<std::mutex> lock(streamsMutex_);
    for (auto it = streams_.begin(); it != streams_.end();) {
        if (it->second->Finished) {
            // The join must come before the erase, as destroying a std::thread that is still
            // joinable ends the program.
            it->second->Worker.join();
            it = streams_.erase(it);
        } else {
            ++it;
        }
    }
}

void AdbConnection::EndAllStreams() {
    std::map<std::uint32_t, std::unique_ptr<Stream>> streams;
    {
        std::lock_guard<std::mutex> lock(streamsMutex_);
        // The streams are moved out so that no lock is held during the joins. All of them are told
        // to stop before the first join, so they wind down together rather than one after another.
        streams.swap(streams_);
    }
    for (auto& [id, s] : streams) {
        {
            std::lock_guard<std::mutex> streamLock(s->Mutex);
            s->Closed = true;
            s->Changed.notify_all();
        }
        s->Shell.Kill();
    }
    // Workers still sending find the socket shut and stop.
    shutdown(socket_, SHUT_RDWR);
    for (auto& [id, s] : streams) {
        s->Worker.join();
    }
}

}  // namespace quenlor::boxsim
