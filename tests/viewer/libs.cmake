# The conversion tests write their JPEG sources with libjpeg itself, through
# the picture tests' fixture writer.
find_package(JPEG REQUIRED)
target_sources(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/picture/jpegFixture.cpp)
target_link_libraries(test_${name} PRIVATE JPEG::JPEG)
# One test runs the converter program itself.
add_dependencies(test_${name} morwick)
