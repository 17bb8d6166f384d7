# Fails when a C++ file of the project differs from what clang-format makes
# of it: cmake -DCLANG_FORMAT=... -DSOURCE_DIR=... -DDIRS=a;b -P check_format.cmake
set(files "")
foreach(dir IN LISTS DIRS)
    file(GLOB_RECURSE found ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
endforeach()
list(LENGTH files count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "clang-format would change the files above; run: clang-format -i <file>")
endif()
message(STATUS "${count} files formatted as .clang-format asks")
