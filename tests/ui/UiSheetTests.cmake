# The property-sheet tests in zrui_tests: the test UI extension (copied by
# the tests into a driver directory under the names the test model lists).
add_library(zrtestuiext MODULE ${CMAKE_CURRENT_SOURCE_DIR}/ui/fixtures/TestUIExtension.cpp)
target_include_directories(zrtestuiext PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zrtestuiext PRIVATE zrcore zrwinui)
target_compile_definitions(zrui_tests PRIVATE ZR_TEST_UIEXT_LIBRARY="$<TARGET_FILE:zrtestuiext>")
add_dependencies(zrui_tests zrtestuiext)
