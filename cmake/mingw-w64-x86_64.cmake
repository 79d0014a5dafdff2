# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
# Use with -DVESKORA_CORE_ONLY=ON: there is no Windows Qt here. The tests run under
# wine64 when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each executable carries its C++ runtime and threads library, so it runs from any
# directory without the compiler's DLLs on the path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# 64-bit Windows keeps the stack 16-byte aligned, and GCC cannot realign it for 32- and
# 64-byte vector spills: have the assembler write every vector move as an unaligned one.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# The tests run through Wine's 64-bit loader unless the command line names another.
# Debian keeps the loader out of PATH unless its "wine" wrapper package is there too.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VESKORA_WINE64 wine64 HINTS /usr/lib/wine)
  if(VESKORA_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VESKORA_WINE64})
  endif()
endif()
