# The view's Qt front end, driven offscreen.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(test_${name} PRIVATE morwick_viewer_qt Qt6::Test)
# The scripted viewer host of the viewer tests.
target_sources(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/viewer/scriptedViewerHost.cpp)
