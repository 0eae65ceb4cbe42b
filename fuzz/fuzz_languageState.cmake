# The control-structure rows of the evaluator tests, for the frames a state may hold.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/evaluator/testRows.cpp)
target_link_libraries(${name} PRIVATE morwick_evaluator)
