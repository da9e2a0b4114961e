# What the tests of the document events, the job-notification plug-in and
# the watermark need beside zrui_tests: the plug-in stand-in under the
# plug-in's file name, with and without the extended begin, each in a folder
# of its own, a folder without one, and the loader's test add-on.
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
