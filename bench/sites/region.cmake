# Region and postal look-up benchmark of chaxun-sites, run by
# bench/sites/region_run.sh (never by CTest). Included from this folder's
# CMakeLists.txt: include(region.cmake).
add_executable(region_bench ${CMAKE_CURRENT_LIST_DIR}/region_bench.cpp)
target_link_libraries(region_bench PRIVATE chaxun_sites_postal chaxun_sites_regions chaxun_encoding
  benchmark::benchmark chaxun_warnings)
