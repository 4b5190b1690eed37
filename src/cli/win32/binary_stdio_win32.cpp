// The Windows C runtime opens standard output and error in text mode, which turns every
// "\n" into "\r\n". The tool's output is meant to be the same bytes on every platform
// (scripts compare and parse it), so both streams are switched to binary before main runs.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

const bool kBinaryStdio = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

}  // namespace
