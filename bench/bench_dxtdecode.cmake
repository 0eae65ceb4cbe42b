# libsquish, the peer decoder that the DXT decoding speed is compared with.
find_library(SQUISH_LIBRARY squish REQUIRED)
find_path(SQUISH_INCLUDE squish.h REQUIRED)
target_include_directories(${name} PRIVATE ${SQUISH_INCLUDE})
target_link_libraries(${name} PRIVATE ${SQUISH_LIBRARY})
