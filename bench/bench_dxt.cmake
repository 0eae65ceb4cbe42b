# Peer encoders for the side-by-side figures (Debian libsquish-dev, libstb-dev).
find_library(SQUISH_LIBRARY squish REQUIRED)
find_path(STB_DXT_INCLUDE stb_dxt.h PATH_SUFFIXES stb REQUIRED)
target_include_directories(bench_dxt PRIVATE ${STB_DXT_INCLUDE})
target_link_libraries(bench_dxt PRIVATE ${SQUISH_LIBRARY})
