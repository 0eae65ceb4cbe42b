# The peer: Lua 5.4, linked only here.
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
target_link_libraries(${name} PRIVATE morwick_evaluator PkgConfig::LUA)
