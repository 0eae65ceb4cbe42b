# stb_dxt (Debian libstb-dev) for the side-by-side alpha figures.
find_path(STB_DXT_INCLUDE stb_dxt.h PATH_SUFFIXES stb REQUIRED)
target_include_directories(bench_dxtalpha PRIVATE ${STB_DXT_INCLUDE})
