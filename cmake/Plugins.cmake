# The deliverables: the full edition (VST3 and standalone program) and the Pedal edition (VST3).
# Both link the same vael_app library; only the edition object differs.

# Everything of ours that needs JUCE: processor, family kit, editor and resources.
add_library(vael_app STATIC ${VAEL_PROCESSOR_SOURCES} ${VAEL_FAMILY_SOURCES} ${VAEL_EDITOR_SOURCES})
target_include_directories(vael_app PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vael_app PUBLIC vael_engine vael_juce ${VAEL_RESOURCE_TARGETS})
set_target_properties(vael_app PROPERTIES POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)

# The edition is a build-time switch, compiled into one small object per edition.
foreach(edition full pedal)
    add_library(vael_edition_${edition} OBJECT ${CMAKE_SOURCE_DIR}/processor/edition/BuildEdition.cpp)
    target_link_libraries(vael_edition_${edition} PRIVATE vael_app)
    set_target_properties(vael_edition_${edition} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()
target_compile_definitions(vael_edition_full PRIVATE VAEL_PEDAL_EDITION=0)
target_compile_definitions(vael_edition_pedal PRIVATE VAEL_PEDAL_EDITION=1)

function(vael_add_deliverable target product plugin_code edition formats)
    juce_add_plugin(${target}
        PRODUCT_NAME "${product}"
        COMPANY_NAME "brenvik"
        BUNDLE_ID "com.brenvik.${target}"
        PLUGIN_MANUFACTURER_CODE Brvk
        PLUGIN_CODE ${plugin_code}
        VERSION 1.0.2
        DESCRIPTION "${product}"
        FORMATS ${formats}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS TRUE
        VST3_CATEGORIES Fx Reverb
        AAX_CATEGORY AAX_ePlugInCategory_Reverb
        COPY_PLUGIN_AFTER_BUILD FALSE)
    target_link_libraries(${target} PUBLIC vael_app PRIVATE vael_edition_${edition})
    target_compile_definitions(${target} PUBLIC JUCE_USE_LEGACY_COMPATIBILITY_PLUGIN_CODE=0)
    if(WIN32)
        vael_add_version_resources(${target} "${product}")
    endif()
endfunction()

# JUCE 7.0.5 gives only its apps a version resource, and one without the product version in numbers:
# every Windows deliverable gets ours, in place of JUCE's.
function(vael_add_version_resources target product)
    set(VAEL_COMPANY "brenvik")
    set(VAEL_PRODUCT "${product}")
    string(REPLACE "." "," VAEL_VERSION_NUMBERS "${PROJECT_VERSION}.0")
    foreach(kind VST3 Standalone)
        if(NOT TARGET ${target}_${kind})
            continue()
        endif()
        if(kind STREQUAL "VST3")
            set(VAEL_FILE_TYPE VFT_DLL)
            set(VAEL_FILE_NAME "${product}.vst3")
        else()
            set(VAEL_FILE_TYPE VFT_APP)
            set(VAEL_FILE_NAME "${product}.exe")
        endif()
        set(rc_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_${kind}_version.rc")
        configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionInfo.rc.in "${rc_file}" @ONLY)
        get_target_property(sources ${target}_${kind} SOURCES)
        if(sources)
            list(FILTER sources EXCLUDE REGEX "/resources\\.rc$")
            set_target_properties(${target}_${kind} PROPERTIES SOURCES "${sources}")
        endif()
        target_sources(${target}_${kind} PRIVATE "${rc_file}")
    endforeach()
endfunction()

vael_add_deliverable(VELDORAN "VELDORAN" Vae1 full "VST3;Standalone")
vael_add_deliverable(VELDORAN_Pedal "VELDORAN Pedal" GVel pedal "VST3")
