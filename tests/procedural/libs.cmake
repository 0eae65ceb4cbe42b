# The drivers' tests run the programs themselves.
add_dependencies(test_${name} morwick-generate morwick-filter)
target_compile_definitions(test_${name} PRIVATE MORWICK_GENERATE_PATH="$<TARGET_FILE:morwick-generate>"
                                                MORWICK_FILTER_PATH="$<TARGET_FILE:morwick-filter>")
