# The expression language sits above the picture library; this target runs it alone.
target_link_libraries(${name} PRIVATE morwick_evaluator)
