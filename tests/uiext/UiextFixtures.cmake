# The framework tests' dialogs, strings and pictures, built into
# uiexttest.res in a directory of its own (the tests point the driver
# directory there to load it).
set(ZR_UIEXT_TEST_RESOURCE_DIR ${CMAKE_CURRENT_BINARY_DIR}/uiext-fixtures)
set(ZR_UIEXT_TEST_RESOURCES ${ZR_UIEXT_TEST_RESOURCE_DIR}/uiexttest.res)
set(ZR_UIEXT_TEST_RESOURCE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/uiext/fixtures/uiexttest.rc
    ${CMAKE_CURRENT_SOURCE_DIR}/uiext/fixtures/picture.bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/uiext/fixtures/mask.bmp)
# The conflict indicators' pictures and cursor are the extension's own.
file(GLOB ZR_UIEXT_TEST_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/uiext/resources/pictures/*.bmp)
list(APPEND ZR_UIEXT_TEST_RESOURCE_SOURCES ${ZR_UIEXT_TEST_PICTURES})
add_custom_command(
  OUTPUT ${ZR_UIEXT_TEST_RESOURCES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZR_UIEXT_TEST_RESOURCE_DIR}
  COMMAND zrres ${CMAKE_CURRENT_SOURCE_DIR}/uiext/fixtures/uiexttest.rc ${ZR_UIEXT_TEST_RESOURCES}
  DEPENDS zrres ${ZR_UIEXT_TEST_RESOURCE_SOURCES}
  COMMENT "Building the UI extension tests' resource module uiexttest.res"
  VERBATIM)
add_custom_target(zruiexttestresources DEPENDS ${ZR_UIEXT_TEST_RESOURCES})
add_dependencies(zruiext_tests zruiexttestresources)
target_compile_definitions(zruiext_tests PRIVATE ZR_UIEXT_TEST_RESOURCE_DIR="${ZR_UIEXT_TEST_RESOURCE_DIR}")
