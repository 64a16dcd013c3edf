# The techniques' speed and quality side by side (included from bench/CMakeLists.txt).
if(NOT TESSARINE_CPU_ONLY AND TARGET technique_frames)
  add_executable(technique_bench ${CMAKE_CURRENT_LIST_DIR}/technique_bench.cpp)
  target_link_libraries(technique_bench PRIVATE technique_frames tileset_maker png_writer benchmark::benchmark tessarine_warnings)
  # floors.fx and simt_probes.fx, drawn beside the techniques.
  target_compile_definitions(technique_bench PRIVATE TESSARINE_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
endif()
