# The conversion tests write their JPEG sources with libjpeg itself, through
# the picture tests' fixture writer.
find_package(JPEG REQUIRED)
target_sources(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/picture/jpegFixture.cpp)
target_link_libraries(test_${name} PRIVATE JPEG::JPEG)
# One test runs the converter program itself.
add_dependencies(test_${name} morwick)
# Two source-code-control providers, built only for the tests: one that logs
# every call and answers from a script, and one that lacks an entry point.
add_library(scc_test_provider SHARED ${CMAKE_CURRENT_LIST_DIR}/sccProviders/testProvider.c)
add_library(scc_incomplete_provider SHARED ${CMAKE_CURRENT_LIST_DIR}/sccProviders/testProvider.c)
target_compile_definitions(scc_incomplete_provider PRIVATE SCC_TEST_INCOMPLETE)
foreach(provider scc_test_provider scc_incomplete_provider)
  target_include_directories(${provider} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${provider} PROPERTIES C_STANDARD 11 C_VISIBILITY_PRESET default)
endforeach()
add_dependencies(test_${name} scc_test_provider scc_incomplete_provider)
target_compile_definitions(test_${name} PRIVATE
  SCC_TEST_PROVIDER="$<TARGET_FILE:scc_test_provider>"
  SCC_INCOMPLETE_PROVIDER="$<TARGET_FILE:scc_incomplete_provider>")
# A shim that the tests preload into the converter: memory runs out on its
# worker threads.
add_library(fail_worker_malloc MODULE ${CMAKE_CURRENT_LIST_DIR}/workerMallocShim/failWorkerMalloc.c)
set_target_properties(fail_worker_malloc PROPERTIES C_STANDARD 11 C_VISIBILITY_PRESET default)
add_dependencies(test_${name} fail_worker_malloc)
target_compile_definitions(test_${name} PRIVATE FAIL_WORKER_MALLOC_SHIM="$<TARGET_FILE:fail_worker_malloc>")
