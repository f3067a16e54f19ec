# JUCE from the system, compiled once into one static library that every
# JUCE-based target of ours shares (the plug-ins, the standalone program, the tests).
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

if(WIN32)
    # Static MinGW builds from scripts/windows-libraries.sh, by full path: link directories do not reach
    # JUCE's module targets. Static FLAC is built with the stack protector, hence ssp.
    if(NOT EXISTS "${VAEL_WINDOWS_PREFIX}/complete")
        message(FATAL_ERROR "VAEL_WINDOWS_PREFIX must name the output of scripts/windows-libraries.sh")
    endif()
    set(VAEL_CODEC_LIBRARIES
        ${VAEL_WINDOWS_PREFIX}/lib/libvorbisenc.a ${VAEL_WINDOWS_PREFIX}/lib/libvorbisfile.a
        ${VAEL_WINDOWS_PREFIX}/lib/libvorbis.a ${VAEL_WINDOWS_PREFIX}/lib/libogg.a
        ${VAEL_WINDOWS_PREFIX}/lib/libFLAC.a ssp)
    # zlib is Debian's MinGW build (libz-mingw-w64-dev); its import library would need zlib1.dll.
    find_library(VAEL_WINDOWS_ZLIB NAMES libz.a REQUIRED)
    set(VAEL_IMAGE_LIBRARIES
        ${VAEL_WINDOWS_PREFIX}/lib/libpng16.a ${VAEL_WINDOWS_PREFIX}/lib/libjpeg.a ${VAEL_WINDOWS_ZLIB})
else()
    pkg_check_modules(VAEL_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)
    set(VAEL_CODEC_LIBRARIES PkgConfig::VAEL_CODECS)
endif()

set(VAEL_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils)

set(VAEL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
foreach(module IN LISTS VAEL_JUCE_MODULES)
    list(APPEND VAEL_JUCE_DEFINITIONS JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

add_library(vael_juce STATIC)
set_target_properties(vael_juce PROPERTIES POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
foreach(module IN LISTS VAEL_JUCE_MODULES)
    target_link_libraries(vael_juce PRIVATE juce::${module})
endforeach()
target_link_libraries(vael_juce PRIVATE juce::juce_recommended_config_flags)
target_compile_definitions(vael_juce PUBLIC ${VAEL_JUCE_DEFINITIONS})
# Module headers and their settings for everyone who links us, without the module sources.
target_link_libraries(vael_juce PUBLIC juce::juce_vst3_headers juce::juce_lilv_headers juce::juce_ara_headers)
target_include_directories(vael_juce PUBLIC /usr/share/juce/modules)
target_link_libraries(vael_juce PUBLIC ${VAEL_CODEC_LIBRARIES})
if(WIN32)
    target_include_directories(vael_juce PRIVATE ${VAEL_WINDOWS_PREFIX}/include)
    target_compile_definitions(vael_juce PRIVATE FLAC__NO_DLL)
    # JUCE 7.0.5 implements DirectWrite only for Microsoft's compiler.
    target_compile_definitions(vael_juce PUBLIC JUCE_USE_DIRECTWRITE=0)
    target_link_libraries(vael_juce PUBLIC ${VAEL_IMAGE_LIBRARIES})
    target_link_libraries(vael_juce PUBLIC
        winmm wininet ws2_32 shlwapi version imm32 comdlg32 ole32 oleaut32 uuid rpcrt4 shell32 gdi32 user32 dwmapi)
else()
    pkg_check_modules(VAEL_SYSTEM REQUIRED IMPORTED_TARGET alsa freetype2 fontconfig libpng libjpeg zlib)
    target_link_libraries(vael_juce PUBLIC PkgConfig::VAEL_SYSTEM pthread dl rt)
endif()
