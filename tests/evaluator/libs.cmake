target_link_libraries(test_${name} PRIVATE morwick_evaluator)
# The driver's tests run the program itself.
add_dependencies(test_${name} morwick-eval)
target_compile_definitions(test_${name} PRIVATE MORWICK_EVAL_PATH="$<TARGET_FILE:morwick-eval>")
