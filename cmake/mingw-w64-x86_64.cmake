# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, so
# that std::thread and std::mutex work), linked statically: the programs and tests need no
# DLL of the compiler beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(XKT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${XKT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XKT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${XKT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${XKT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages built for Windows here (GoogleTest) are found through their own prefix.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs are run (and their tests listed) under Wine.
find_program(XKT_WINE NAMES wine wine-stable wine64)
if(XKT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${XKT_WINE})
endif()
