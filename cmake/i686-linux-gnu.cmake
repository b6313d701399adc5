# 32-bit x86 programs from Debian's cross compiler (package g++-i686-linux-gnu),
# which can be installed beside the one for aarch64, unlike g++-multilib:
#   cmake -S . -B build-m32 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
# (or -DTALLY_M32=ON, which picks this file). They run on x86-64 with the
# 32-bit C library (libc6-i386); the tests also need lib32stdc++6.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Libraries and headers from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
