find_package(ZLIB REQUIRED)
target_link_libraries(bench_lzss PRIVATE ZLIB::ZLIB)
