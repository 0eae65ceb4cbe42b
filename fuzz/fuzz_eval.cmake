# The control-structure rows of the evaluator tests.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/evaluator/testRows.cpp)
target_link_libraries(${name} PRIVATE morwick_evaluator)
