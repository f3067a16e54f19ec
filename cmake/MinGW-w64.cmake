# Cross-builds Windows x64 from Debian with MinGW-w64 (posix threads, which std::thread needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VAEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VAEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VAEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VAEL_MINGW_TRIPLE}-windres)

# The static codec libraries (scripts/windows-libraries.sh) sit beside MinGW's own.
set(CMAKE_FIND_ROOT_PATH /usr/${VAEL_MINGW_TRIPLE} ${VAEL_WINDOWS_PREFIX})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VAEL_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Debian's JUCE package (CMake scripts, juceaide) is a build-machine tool, in the build machine's
# multiarch directory, which a cross build does not search by itself.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
file(GLOB VAEL_HOST_JUCE_CONFIG /usr/lib/*-linux-gnu/cmake/JUCE-*/JUCEConfig.cmake)
if(VAEL_HOST_JUCE_CONFIG)
    list(GET VAEL_HOST_JUCE_CONFIG 0 VAEL_HOST_JUCE_CONFIG)
    get_filename_component(JUCE_DIR ${VAEL_HOST_JUCE_CONFIG} DIRECTORY CACHE)
endif()

# Without this every deliverable needs MinGW's runtime DLLs beside it, and hosts fail to load it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
