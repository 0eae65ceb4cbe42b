# The picture tests build their PNG and JPEG fixtures with the libraries.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(test_${name} PRIVATE PNG::PNG JPEG::JPEG)
