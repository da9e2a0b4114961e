# The tests of the document events, the job-notification plug-in, the
# watermark and the spooler's printer events run in zrui_tests (added here
# unless zrui_tests already collects them), with what they need beside it:
# the plug-in stand-in under the plug-in's file name, with and without the
# extended begin, each in a folder of its own, a folder without one, and the
# loader's test add-on.
file(GLOB ZR_UI_EVENT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/winnt40/*.cpp)
get_target_property(ZR_UI_TEST_SOURCES_NOW zrui_tests SOURCES)
foreach(source IN LISTS ZR_UI_EVENT_TEST_SOURCES)
  if(NOT source IN_LIST ZR_UI_TEST_SOURCES_NOW)
    target_sources(zrui_tests PRIVATE ${source})
  endif()
endforeach()

set(ZR_TEST_KEYS_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/keys-plugins)
add_library(zrtestkeysfull MODULE ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/TestKeysPlugin.cpp)
add_library(zrtestkeysbasic MODULE ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/TestKeysPlugin.cpp)
target_compile_definitions(zrtestkeysbasic PRIVATE ZR_TEST_KEYS_BASIC)
set_target_properties(zrtestkeysfull PROPERTIES OUTPUT_NAME zrkeys32 PREFIX "lib"
                      LIBRARY_OUTPUT_DIRECTORY ${ZR_TEST_KEYS_DIR}/full)
set_target_properties(zrtestkeysbasic PROPERTIES OUTPUT_NAME zrkeys32 PREFIX "lib"
                      LIBRARY_OUTPUT_DIRECTORY ${ZR_TEST_KEYS_DIR}/basic)
file(MAKE_DIRECTORY ${ZR_TEST_KEYS_DIR}/none)
target_compile_definitions(zrui_tests PRIVATE
  ZR_TEST_KEYS_FULL_DIR="${ZR_TEST_KEYS_DIR}/full"
  ZR_TEST_KEYS_BASIC_DIR="${ZR_TEST_KEYS_DIR}/basic"
  ZR_TEST_KEYS_EMPTY_DIR="${ZR_TEST_KEYS_DIR}/none"
  ${ZR_TEST_ADDON_DEFINITION})
add_dependencies(zrui_tests zrtestkeysfull zrtestkeysbasic zrtestaddon)
