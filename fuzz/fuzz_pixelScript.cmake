# The picture rows and the procedural operations.
target_link_libraries(${name} PRIVATE morwick_procedural)
