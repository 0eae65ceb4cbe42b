target_compile_definitions(${name} PRIVATE MORWICK_BINARY="$<TARGET_FILE:morwick>")
add_dependencies(${name} morwick)
