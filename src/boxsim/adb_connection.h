#pragma once
// The device side of one ADB connection: the CNXN handshake (with authentication when the box
// lists keys), and the legacy shell service on as many streams as the host opens, each with
// one WRTE in flight.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "adb_auth.h"
#include "box_folder.h"
#include "box_shell.h"

namespace quenlor::boxsim {

class AdbConnection {
  public:
    // Takes the connected socket; closes it when Serve returns.
    AdbConnection(int socket, BoxFolder& box);
    ~AdbConnection();
    AdbConnection(const AdbConnection&) = delete;
    AdbConnection& operator=(const AdbConnection&) = delete;

    // Answers the host until it hangs up, the box drops the line, or Shutdown.
    void Serve();
    // Ends Serve from another thread.
    void Shutdown();

  private:
    struct Stream {
        std::uint32_t LocalId = 0;
        std::uint32_t RemoteId = 0;
        std::string Command;
        std::mutex Mutex;
        std::condition_variable Changed;
        bool Acknowledged = false;  // the host's OKAY for the last WRTE came
        bool Closed = false;        // the host closed the stream, or the connection ended
        std::atomic<bool> Finished{false};
        BoxShell Shell;
        std::thread Worker;
    };

    bool ReadExact(char* data, std::size_t length);
    bool Send(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
              const std::string& data);
    // Sends what the authentication asks for: the banner, a token or nothing.
    void Answer(const AdbAuthGate::Reply& reply);
    // False when the box drops the line instead of running the command.
    bool Open(std::uint32_t remoteId, std::string service);
    void RunStream(Stream& stream);
    // Link faults (box_faults.cpp).
    void Hang(Stream& stream);
    void CloseStream(std::uint32_t localId);
    void ReapFinishedStreams();
    void EndAllStreams();

    int socket_;
    BoxFolder& box_;
    AdbAuthGate auth_;
    std::mutex sendMutex_;
    std::atomic<std::size_t> chunkSize_{4096};
    std::uint32_t nextLocalId_ = 1;
    std::mutex streamsMutex_;
    std::map<std::uint32_t, std::unique_ptr<Stream>> streams_;
};

}  // namespace quenlor::boxsim
