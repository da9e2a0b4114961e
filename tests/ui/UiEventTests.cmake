# The driver UI's document events, job-notification plug-in and watermark,
# over the class library and the user-mode services.
file(GLOB ZR_UI_EVENT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/winnt40/*.cpp)
add_executable(zrui_events_tests ${ZR_UI_EVENT_TEST_SOURCES}
               ${PROJECT_SOURCE_DIR}/ui/winnt40/GWatermarkPrinter.cpp
               ${PROJECT_SOURCE_DIR}/ui/winnt40/GJobNotifier.cpp
               ${PROJECT_SOURCE_DIR}/ui/winnt40/GDevModeStamp.cpp)
target_include_directories(zrui_events_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zrui_events_tests PRIVATE zrcore zrwin32 GTest::gtest_main)

# The job-notification plug-in stand-in under the plug-in's file name, with
# and without the extended begin, each in a folder of its own, and a folder
# without one.
set(ZR_TEST_KEYS_DIR ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/keys-plugins)
add_library(zrtestkeysfull MODULE ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/TestKeysPlugin.cpp)
add_library(zrtestkeysbasic MODULE ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/TestKeysPlugin.cpp)
target_compile_definitions(zrtestkeysbasic PRIVATE ZR_TEST_KEYS_BASIC)
set_target_properties(zrtestkeysfull PROPERTIES OUTPUT_NAME zrkeys32 PREFIX "lib"
                      LIBRARY_OUTPUT_DIRECTORY ${ZR_TEST_KEYS_DIR}/full)
set_target_properties(zrtestkeysbasic PROPERTIES OUTPUT_NAME zrkeys32 PREFIX "lib"
                      LIBRARY_OUTPUT_DIRECTORY ${ZR_TEST_KEYS_DIR}/basic)
file(MAKE_DIRECTORY ${ZR_TEST_KEYS_DIR}/none)
target_compile_definitions(zrui_events_tests PRIVATE
  ZR_TEST_KEYS_FULL_DIR="${ZR_TEST_KEYS_DIR}/full"
  ZR_TEST_KEYS_BASIC_DIR="${ZR_TEST_KEYS_DIR}/basic"
  ZR_TEST_KEYS_EMPTY_DIR="${ZR_TEST_KEYS_DIR}/none"
  ${ZR_TEST_ADDON_DEFINITION})
add_dependencies(zrui_events_tests zrtestkeysfull zrtestkeysbasic zrtestaddon)
zr_add_test_executable(zrui_events_tests)
