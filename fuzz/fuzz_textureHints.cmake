# Loading the hints registers the picture types of the expression language.
target_link_libraries(${name} PRIVATE morwick_procedural)
