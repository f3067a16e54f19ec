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
endfunction()

vael_add_deliverable(VELDORAN "VELDORAN" Vae1 full "VST3;Standalone")
vael_add_deliverable(VELDORAN_Pedal "VELDORAN Pedal" GVel pedal "VST3")
