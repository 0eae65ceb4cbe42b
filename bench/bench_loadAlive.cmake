# The windowed program itself, on Qt's offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${name} PRIVATE morwick_viewer_qt)
# The baseline JPEG is written with libjpeg: the program has no JPEG writer.
find_package(JPEG REQUIRED)
target_link_libraries(${name} PRIVATE JPEG::JPEG)
