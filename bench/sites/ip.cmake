# Look-ups of the IP kind's data readers (bench/sites/ip_run.sh).
add_executable(ip_bench ${CMAKE_CURRENT_LIST_DIR}/ip_bench.cpp)
target_link_libraries(ip_bench PRIVATE chaxun_sites_ip benchmark::benchmark chaxun_warnings)
