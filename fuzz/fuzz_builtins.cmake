# The expression language is not part of the viewer's libraries.
target_link_libraries(${name} PRIVATE morwick_evaluator)
