target_link_libraries(test_${name} PRIVATE morwick_evaluator)
