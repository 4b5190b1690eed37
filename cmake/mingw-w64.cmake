# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model, so std::thread
# and std::mutex work). Everything is linked statically: the executables need no DLLs
# besides the system's own.
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENLOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUENLOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENLOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUENLOR_MINGW_TRIPLE}-windres)

# Target libraries and headers come from the mingw sysroot; host programs from the host.
# Header-only packages of the host (CLI11) are found through their config files.
set(CMAKE_FIND_ROOT_PATH /usr/${QUENLOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Lets CTest start the .exe files under wine when it is installed.
find_program(QUENLOR_WINE NAMES wine64 wine)
if(QUENLOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLOR_WINE})
endif()
