# The deliverables: the full edition (VST3 and standalone program) and the Pedal edition (VST3).
# Both link the same vael_app library; only the edition object differs.

# Everything of ours that needs JUCE: processor, family kit, editor and resources.
add_library(vael_app STATIC ${VAEL_PROCESSOR_SOURCES} ${VAEL_FAMILY_SOURCES} ${VAEL_EDITOR_SOURCES})
target_include_directories(vael_app PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vael_app PUBLIC vael_engine vael_juce ${VAEL_RESOURCE_TARGETS})
set_target_properties(vael_app PROPERTIES POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)

# The identity each edition presents to hosts; the edition object carries the same values into the code.
set(VAEL_MAKER "brenvik")
set(VAEL_MANUFACTURER_CODE "Brvk")
set(VAEL_VERSION "${PROJECT_VERSION}")
set(VAEL_VST3_CATEGORIES Fx Reverb)
string(JOIN "|" VAEL_VST3_SUBCATEGORIES ${VAEL_VST3_CATEGORIES})
math(EXPR VAEL_VERSION_NUMBER
    "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}" OUTPUT_FORMAT HEXADECIMAL)

set(VAEL_full_TARGET VELDORAN)
set(VAEL_full_PRODUCT "VELDORAN")
set(VAEL_full_PLUGIN_CODE "Vae1")
set(VAEL_full_AAX_IDENTIFIER "com.brenvik.veldoran")
set(VAEL_full_PEDAL 0)
# AAX needs Avid's SDK, which this machine lacks; the AAX identity still lives in the code and its tests.
set(VAEL_full_FORMATS VST3 Standalone)

set(VAEL_pedal_TARGET VELDORAN_Pedal)
set(VAEL_pedal_PRODUCT "VELDORAN Pedal")
set(VAEL_pedal_PLUGIN_CODE "GVel")
set(VAEL_pedal_AAX_IDENTIFIER "com.brenvik.veldoranpedal")
set(VAEL_pedal_PEDAL 1)
set(VAEL_pedal_FORMATS VST3)

# The edition is a build-time switch, compiled into one small object per edition.
foreach(edition full pedal)
    add_library(vael_edition_${edition} OBJECT ${CMAKE_SOURCE_DIR}/processor/edition/BuildEdition.cpp)
    target_link_libraries(vael_edition_${edition} PRIVATE vael_app)
    set_target_properties(vael_edition_${edition} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_definitions(vael_edition_${edition} PRIVATE
        VAEL_PEDAL_EDITION=${VAEL_${edition}_PEDAL}
        VAEL_PRODUCT_NAME="${VAEL_${edition}_PRODUCT}"
        VAEL_MAKER="${VAEL_MAKER}"
        VAEL_MANUFACTURER_CODE="${VAEL_MANUFACTURER_CODE}"
        VAEL_PLUGIN_CODE="${VAEL_${edition}_PLUGIN_CODE}"
        VAEL_VERSION="${VAEL_VERSION}"
        VAEL_VERSION_NUMBER=${VAEL_VERSION_NUMBER}
        VAEL_AAX_IDENTIFIER="${VAEL_${edition}_AAX_IDENTIFIER}"
        VAEL_VST3_SUBCATEGORIES="${VAEL_VST3_SUBCATEGORIES}")
endforeach()

# JUCE 7.0.5 gives only its apps a version resource, and one without the product version in numbers:
# every Windows deliverable gets ours, in place of JUCE's.
function(vael_add_version_resources target product)
    set(VAEL_COMPANY "${VAEL_MAKER}")
    set(VAEL_PRODUCT "${product}")
    string(REPLACE "." "," VAEL_VERSION_NUMBERS "${VAEL_VERSION}.0")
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

# The fonts' licence notices go with the fonts: into a VST3 bundle's Contents/Resources, and beside the
# standalone program.
function(vael_ship_font_notices target)
    foreach(kind VST3 Standalone)
        if(NOT TARGET ${target}_${kind})
            continue()
        endif()
        if(kind STREQUAL "VST3")
            set(folder "$<GENEX_EVAL:$<TARGET_PROPERTY:${target}_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>/Contents/Resources")
        else()
            set(folder "$<TARGET_FILE_DIR:${target}_Standalone>")
        endif()
        add_custom_command(TARGET ${target}_${kind} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VAEL_FONT_NOTICES} "${folder}"
            VERBATIM)
    endforeach()
endfunction()

foreach(edition full pedal)
    set(target ${VAEL_${edition}_TARGET})
    juce_add_plugin(${target}
        PRODUCT_NAME "${VAEL_${edition}_PRODUCT}"
        COMPANY_NAME "${VAEL_MAKER}"
        BUNDLE_ID "com.brenvik.${target}"
        PLUGIN_MANUFACTURER_CODE ${VAEL_MANUFACTURER_CODE}
        PLUGIN_CODE ${VAEL_${edition}_PLUGIN_CODE}
        VERSION ${VAEL_VERSION}
        DESCRIPTION "${VAEL_${edition}_PRODUCT}"
        FORMATS ${VAEL_${edition}_FORMATS}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS TRUE
        VST3_CATEGORIES ${VAEL_VST3_CATEGORIES}
        AAX_IDENTIFIER ${VAEL_${edition}_AAX_IDENTIFIER}
        AAX_CATEGORY AAX_ePlugInCategory_Reverb
        COPY_PLUGIN_AFTER_BUILD FALSE)
    target_link_libraries(${target} PUBLIC vael_app PRIVATE vael_edition_${edition})
    if(WIN32)
        vael_add_version_resources(${target} "${VAEL_${edition}_PRODUCT}")
    endif()
    vael_ship_font_notices(${target})
endforeach()

# Linux: the standalone program checks for a display before the framework's window code runs.
if(UNIX AND NOT APPLE AND TARGET ${VAEL_full_TARGET}_Standalone)
    target_sources(${VAEL_full_TARGET}_Standalone PRIVATE ${CMAKE_SOURCE_DIR}/standalone/DisplayCheck.cpp)
    target_link_libraries(${VAEL_full_TARGET}_Standalone PRIVATE ${CMAKE_DL_LIBS})
endif()
