# The techniques' speed and quality side by side (included from bench/CMakeLists.txt).

# The estimate of a frame's cost on a GPU that branches per warp, and its test (label unit).
add_library(simt_estimate STATIC ${CMAKE_CURRENT_LIST_DIR}/simt_estimate.cpp)
target_include_directories(simt_estimate PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(simt_estimate PRIVATE tessarine_warnings)
add_executable(simt_estimate_test ${CMAKE_CURRENT_LIST_DIR}/simt_estimate_test.cpp)
target_link_libraries(simt_estimate_test PRIVATE simt_estimate GTest::gtest_main tessarine_warnings)
gtest_discover_tests(simt_estimate_test PROPERTIES LABELS unit)

if(NOT TESSARINE_CPU_ONLY AND TARGET technique_frames)
  add_executable(technique_bench ${CMAKE_CURRENT_LIST_DIR}/technique_bench.cpp)
  target_link_libraries(technique_bench PRIVATE technique_frames tileset_maker png_writer simt_estimate benchmark::benchmark tessarine_warnings)
  # floors.fx and simt_probes.fx, drawn beside the techniques.
  target_compile_definitions(technique_bench PRIVATE TESSARINE_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
  # A run filtered to one view prints "-" for the views it skipped, as for every empty column.
  add_test(NAME technique_bench_filtered
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/filtered_run_test.sh $<TARGET_FILE:technique_bench>
                   ${PROJECT_SOURCE_DIR}/media/patchworks.fx)
  set_tests_properties(technique_bench_filtered PROPERTIES LABELS gl TIMEOUT 60)
endif()
