# Benchmarks of the tile build through the device layer (included by bench/CMakeLists.txt).
if(NOT TESSARINE_CPU_ONLY)
  add_executable(d3d10_bench ${CMAKE_CURRENT_LIST_DIR}/d3d10_bench.cpp)
  target_link_libraries(d3d10_bench PRIVATE tiles_builder d3d10 png_writer benchmark::benchmark tessarine_warnings)
endif()
