# Target helpers shared by every folder. Includes are by path from the repository root.

set(CLIENT_ROOT ${PROJECT_SOURCE_DIR})

function(client_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CLIENT_ROOT}/${dir}/CMakeLists.txt)
            add_subdirectory(${CLIENT_ROOT}/${dir})
        endif()
    endforeach()
endfunction()

# client_library(<target> [DIRS <dir>...] [DEPS <target>...])
# A static library of every .cpp/.c in the current folder and in the DIRS below it (not recursive).
function(client_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    foreach(d IN LISTS ARG_DIRS)
        list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    if(NOT sources)
        return() # a folder that is being started
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CLIENT_ROOT})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY CLIENT_LIBRARIES ${name})
endfunction()

# client_test(<target> [DIRS <dir>...] [DEPS <target>...])
# One GoogleTest program of every .cpp in the current folder (and DIRS), each test case its own CTest test.
function(client_test name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(d IN LISTS ARG_DIRS)
        list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_main)
    if(CLIENT_SANITIZE)
        # Test bodies are large macro expansions: optimising them, or checking them for undefined behaviour,
        # costs far more build time than it finds. The code under test keeps both sanitizers.
        target_compile_options(${name} PRIVATE -O0 -fno-sanitize=undefined)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES TIMEOUT 120)
endfunction()

# Every bench_<name>.cpp (or fuzz_<name>.cpp) in the current folder becomes a program of that name, linked
# with every library of the client: static linking keeps only what it uses.
function(client_programs prefix)
    get_property(libs GLOBAL PROPERTY CLIENT_LIBRARIES)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}_*.cpp)
    foreach(src IN LISTS sources)
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE ${libs} ${ARGN})
        if(prefix STREQUAL "fuzz")
            target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        endif()
    endforeach()
endfunction()
