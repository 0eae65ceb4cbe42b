# The main window and the windowed program, driven offscreen.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
target_link_libraries(test_${name} PRIVATE morwick_viewer_qt Qt6::Test)
# One test runs the program itself.
add_dependencies(test_${name} morwick)
