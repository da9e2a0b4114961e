# The property-sheet tests in zrui_tests: the test UI extension (copied by
# the tests into a driver directory under the names the test model lists).
add_library(zrtestuiext MODULE ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/TestUIExtension.cpp)
target_include_directories(zrtestuiext PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zrtestuiext PRIVATE zrcore zrwinui)
target_compile_definitions(zrui_tests PRIVATE ZR_TEST_UIEXT_LIBRARY="$<TARGET_FILE:zrtestuiext>")
add_dependencies(zrui_tests zrtestuiext)
# Its dialogs, built into testuiext.res beside it (the test build's driver
# directory holds both, so zrsheets can show the test model's sheets there).
set(ZR_TEST_UIEXT_RESOURCES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/testuiext.res)
add_custom_command(
  OUTPUT ${ZR_TEST_UIEXT_RESOURCES}
  COMMAND zrres ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/testuiext.rc ${ZR_TEST_UIEXT_RESOURCES}
  DEPENDS zrres ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/testuiext.rc
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/target.bmp
  COMMENT "Building the test UI extension's resource module testuiext.res"
  VERBATIM)
add_custom_target(zrtestuiextresources DEPENDS ${ZR_TEST_UIEXT_RESOURCES})
add_dependencies(zrtestuiext zrtestuiextresources)
target_compile_definitions(zrui_tests PRIVATE ZR_TEST_UIEXT_RESOURCES="${ZR_TEST_UIEXT_RESOURCES}")

# The test model office-uitest (office-mono whose default settings name the
# test extension) is built beside a copy of the shipped models' shared parts,
# into a model directory of its own that also holds office-mono.
set(ZR_UITEST_MODEL_SOURCE_DIR ${CMAKE_CURRENT_BINARY_DIR}/uitest-model-source)
set(ZR_UITEST_MODEL_DIR ${CMAKE_CURRENT_BINARY_DIR}/uitest-models)
file(MAKE_DIRECTORY ${ZR_UITEST_MODEL_SOURCE_DIR})
file(GLOB_RECURSE ZR_UITEST_MODEL_FRAGMENTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/models/*/*.json)
add_custom_command(
  OUTPUT ${ZR_UITEST_MODEL_DIR}/office-uitest.zrm ${ZR_UITEST_MODEL_DIR}/office-mono.zrm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZR_UITEST_MODEL_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/models/family
          ${ZR_UITEST_MODEL_SOURCE_DIR}/family
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/office-uitest.json
          ${ZR_UITEST_MODEL_SOURCE_DIR}/office-uitest.json
  COMMAND zrmodel office-uitest.json ${ZR_UITEST_MODEL_DIR}/office-uitest.zrm
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/models/office-mono.zrm
          ${ZR_UITEST_MODEL_DIR}/office-mono.zrm
  DEPENDS zrmodel zrmodels ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/office-uitest.json
          ${ZR_UITEST_MODEL_FRAGMENTS}
  WORKING_DIRECTORY ${ZR_UITEST_MODEL_SOURCE_DIR}
  COMMENT "Building the test printer model office-uitest"
  VERBATIM)
add_custom_target(zruitestmodel DEPENDS ${ZR_UITEST_MODEL_DIR}/office-uitest.zrm)
add_dependencies(zrui_tests zruitestmodel)
target_compile_definitions(zrui_tests PRIVATE ZR_UITEST_MODEL_DIR="${ZR_UITEST_MODEL_DIR}")

# The web view: zrsheets and zrprint run as programs of their own over a
# driver directory the tests gather (the user interface, the graphics driver
# and the test extension), talked to over HTTP and, when Chromium is
# installed, from a headless browser.
target_compile_definitions(zrui_tests PRIVATE ZR_SHEETS_TOOL="$<TARGET_FILE:zrsheets>"
                           ZR_PRINT_TOOL="$<TARGET_FILE:zrprint>"
                           ZR_GFX_LIBRARY="$<TARGET_FILE:zrgfx>")
# The jobs printed with what the sheets saved are rendered by the PCL
# interpreter that ../shared/tools names from the project's root.
target_compile_definitions(zrui_tests PRIVATE ZR_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
target_link_libraries(zrui_tests PRIVATE PkgConfig::ZR_HTTPLIB)
add_dependencies(zrui_tests zrsheets zrprint zrgfx)
