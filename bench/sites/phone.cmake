# Mobile and area-code look-ups of the phone kind (bench/sites/phone_run.sh).
add_executable(phone_bench ${CMAKE_CURRENT_LIST_DIR}/phone_bench.cpp)
target_link_libraries(phone_bench PRIVATE chaxun_sites_phone benchmark::benchmark chaxun_warnings)
