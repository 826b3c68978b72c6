# Target helpers shared by every folder. Includes are by path from the repository root.

set(CLIENT_ROOT ${PROJECT_SOURCE_DIR})

# Most of a compile is the standard library's headers (about nine lines in ten of a preprocessed source), so
# every library and test program compiles in batches of sources (unity build) on top of one precompiled header
# that the libraries share, and another that the test programs share.
option(CLIENT_UNITY "Compile libraries and test programs in batches of sources" ON)
# Not a cache entry, so that every build folder batches alike: a name clash between two sources of one target
# shows in every tree at once. 0: each target is one batch. A second batch of a target parses the same headers
# again, a fifth of the target's compile (test_KNLaunch 59 -> 46 s, KNUserHome 55 -> 43 s with batches of 32);
# the price is that editing one source recompiles its whole target.
set(CLIENT_UNITY_BATCH_SIZE 0)
option(CLIENT_PCH "Share precompiled standard headers between libraries and between test programs" ON)

set(CLIENT_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdlib> <cstring> <deque>
    <filesystem> <functional> <limits> <map> <memory> <mutex> <optional> <set> <span> <string> <string_view>
    <thread> <unordered_map> <utility> <vector>)

# The feature libraries and their tests parse the same platform headers in nearly every batch (views, the run
# loop, values, requests): they share a second header that holds those too.
set(CLIENT_FEATURE_PCH_HEADERS
    platform/base/Date.h platform/base/DispatchQueue.h platform/base/Expected.h
    platform/base/KeyedArchiver.h platform/base/KeyedUnarchiver.h platform/base/MainThread.h
    platform/base/NoDestructor.h platform/base/NotificationCenter.h platform/base/PassKey.h
    platform/base/ResetRegistry.h platform/base/RunLoop.h platform/base/SequenceChecker.h
    platform/base/Text.h platform/base/Timer.h platform/base/Value.h
    platform/gfx/Color.h platform/gfx/Font.h platform/gfx/Geometry.h platform/gfx/Image.h
    platform/gfx/ParagraphStyle.h
    platform/net/Error.h platform/net/HttpResponse.h platform/net/IdleTimeout.h platform/net/UrlRequest.h
    platform/ui/ActivityIndicator.h platform/ui/Animation.h platform/ui/Button.h platform/ui/Control.h
    platform/ui/GestureRecognizer.h platform/ui/ImageView.h platform/ui/IndexPath.h platform/ui/Label.h
    platform/ui/Layer.h platform/ui/NavigationBar.h platform/ui/NavigationController.h
    platform/ui/NavigationItem.h platform/ui/Responder.h platform/ui/ScrollPhysics.h
    platform/ui/ScrollView.h platform/ui/TapGestureRecognizer.h platform/ui/TimingFunction.h
    platform/ui/Touch.h platform/ui/View.h platform/ui/ViewController.h platform/ui/Window.h
    # and the headers that nine in ten feature libraries include: the screens' base, skins, the member, requests
    # and their engine, tables, text (a fifth of those libraries' compile, in a sample of eight)
    platform/base/Lifecycle.h platform/device/LocalNotification.h platform/gfx/AttributedString.h
    platform/gfx/Screen.h platform/gfx/TextAttributes.h platform/gfx/TextLine.h platform/gfx/TextRun.h
    platform/net/UrlConnection.h platform/ui/Application.h platform/ui/ApplicationDelegate.h
    platform/ui/Keyboard.h platform/ui/MenuController.h platform/ui/PanGestureRecognizer.h
    platform/ui/TableView.h platform/ui/TableViewCell.h platform/ui/TableViewHeaderFooterView.h
    platform/ui/TextInputTraits.h
    core/Picwell/PicwellDecoder.h core/Picwell/PicwellDownloader.h core/Picwell/PicwellManager.h
    core/Picwell/PWImageCache.h core/Skin/KCResChangeSkinProtocol.h core/Skin/KCResManager.h
    KCCommon/KCBaseRequest.h KCCommon/KCError.h KCCommon/KCHookSlot.h KCCommon/KCMainUser.h
    KCCommon/KCSendQueueNotifyWindow.h KCCommon/KCUser.h KCCommon/Netvane/NetvaneEngine.h
    KCCommon/Netvane/NetvaneOperation.h KCCommon/Netvane/NetvaneRequest.h KCCommon/Netvane/NetvaneRequestBody.h
    KCCommon/Netvane/NetvaneTransfer.h
    KNClasses/Floors/Shell/Screens/KNBaseViewController.h KNClasses/Floors/Shell/Screens/KNContentControllerDelegate.h
    KNClasses/Floors/Shell/Screens/KNControllerFactory.h KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h
    KNClasses/Floors/Shell/Screens/KNMemoryWarningViewController.h
    KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h KNClasses/Floors/Shell/Screens/KNOverlayView.h
    KNClasses/Floors/Shell/Screens/KNSkinRegistration.h KNClasses/Floors/Shell/Screens/KNView.h)

function(client_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CLIENT_ROOT}/${dir}/CMakeLists.txt)
            add_subdirectory(${CLIENT_ROOT}/${dir})
        endif()
    endforeach()
endfunction()

# The batches and the shared header of one target. Sources with options of their own compile alone.
function(client_compile_less target pch_target)
    if(CLIENT_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CLIENT_UNITY_BATCH_SIZE})
        # gcc takes the sources of a batch for headers and warns about every test fixture in an unnamed namespace.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    if(CLIENT_PCH AND TARGET ${pch_target})
        target_precompile_headers(${target} REUSE_FROM ${pch_target})
    endif()
endfunction()

# client_pch_target(<target> [DEPS <target>...] [OPTIONS <option>...] [HEADERS <header>...])
# The target that builds a shared precompiled header: it must compile with the options of the targets that
# reuse it, or the compiler ignores the header (and -Winvalid-pch says so).
function(client_pch_target name)
    cmake_parse_arguments(ARG "" "" "DEPS;OPTIONS;HEADERS" ${ARGN})
    if(NOT CLIENT_PCH)
        return()
    endif()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled header of ${name}.\n")
    add_library(${name} OBJECT ${source})
    target_include_directories(${name} PRIVATE ${CLIENT_ROOT})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
    # The project's headers by their path from the root, as the sources include them.
    set(headers "")
    foreach(header IN LISTS ARG_HEADERS)
        if(header MATCHES "^<")
            list(APPEND headers ${header})
        else()
            list(APPEND headers "\"${header}\"")
        endif()
    endforeach()
    target_precompile_headers(${name} PRIVATE ${CLIENT_PCH_HEADERS} ${headers})
endfunction()

# client_module(<target> <file name> <source> USED_BY <source> DEFINE <macro> [DEPS <target>...])
# A module of the client's own in lib/, for a library that binds many symbols as it loads: the one source that opens
# it (base::SharedLibrary) gets its path as <macro>, so that only a run that uses it loads it, not every start.
function(client_module target name source)
    cmake_parse_arguments(ARG "" "USED_BY;DEFINE" "DEPS" ${ARGN})
    add_library(${target} MODULE ${source})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    target_include_directories(${target} PRIVATE ${CLIENT_ROOT})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    set_property(SOURCE ${ARG_USED_BY} APPEND PROPERTY COMPILE_DEFINITIONS ${ARG_DEFINE}="$<TARGET_FILE:${target}>")
    set_source_files_properties(${ARG_USED_BY} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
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
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CLIENT_ROOT}/KNClasses(/|$)")
        client_compile_less(${name} client_feature_pch)
    else()
        client_compile_less(${name} client_pch)
    endif()
    set_property(GLOBAL APPEND PROPERTY CLIENT_LIBRARIES ${name})
endfunction()

# Options of the test programs' own sources.
set(CLIENT_TEST_OPTIONS "")
if(CLIENT_SANITIZE)
    # Test bodies are large macro expansions: optimising them, or checking them for undefined behaviour,
    # costs far more build time than it finds. The code under test keeps both sanitizers.
    set(CLIENT_TEST_OPTIONS -O0 -fno-sanitize=undefined)
    # AddressSanitizer spares the stack variables that an analysis proves safe; in a test program that analysis
    # is a sixth of the compile, and test bodies run once. The client's code keeps it: there, checking every
    # such variable doubled the tests' run time.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND CLIENT_TEST_OPTIONS "SHELL:-mllvm -asan-use-stack-safety=0")
    endif()
endif()

# A clean build has no earlier run for CTest to order its programs by, so the longest ones (seconds of a whole
# run, roughly) start first and every core stays busy to the end; the rest follow in the order of their folders.
set(CLIENT_TEST_COSTS
    test_KNLaunch=117 test_KCCommon=42 test_KNChatHome=40 test_KNHome=40 test_KNPhotos=38 test_KNChat=37
    test_KNPublishing=36 test_KNShell=35 test_app=34 test_KNNewsFeed=29 test_KNGroups=28 test_KNNewsFeedCells=26)

# client_test(<target> [SHARDS <n>] [DIRS <dir>...] [DEPS <target>...])
# One GoogleTest program of every .cpp in the current folder (and DIRS). CTest runs each program whole, its
# tests in a new order each time, so that a test which depends on another's leftovers fails. Its XML report
# (test-results/<program>.xml) names the failed tests; scripts/ci-test-summary lists them. A long program runs
# as SHARDS tests <program>.1 ... <program>.<n>, each a share of its tests, so that no one test outlasts the
# rest of the run and the shares fill the cores.
function(client_test name)
    cmake_parse_arguments(ARG "" "SHARDS" "DIRS;DEPS" ${ARGN})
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
    target_compile_options(${name} PRIVATE ${CLIENT_TEST_OPTIONS})
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CLIENT_ROOT}/tests/KNClasses(/|$)")
        client_compile_less(${name} client_feature_test_pch)
    else()
        client_compile_less(${name} client_test_pch)
    endif()
    set(cost_of_program "")
    foreach(cost IN LISTS CLIENT_TEST_COSTS)
        if(cost MATCHES "^${name}=([0-9]+)$")
            set(cost_of_program ${CMAKE_MATCH_1})
        endif()
    endforeach()
    if(ARG_SHARDS)
        math(EXPR last "${ARG_SHARDS} - 1")
        foreach(i RANGE ${last})
            math(EXPR n "${i} + 1")
            set(test ${name}.${n})
            add_test(NAME ${test}
                     COMMAND ${name} --gtest_shuffle --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${test}.xml
                     WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
            set_tests_properties(${test} PROPERTIES TIMEOUT 900
                                 ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
            if(cost_of_program)
                set_tests_properties(${test} PROPERTIES COST ${cost_of_program})
            endif()
        endforeach()
        return()
    endif()
    add_test(NAME ${name}
             COMMAND ${name} --gtest_shuffle --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${name}.xml
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
    if(cost_of_program)
        set_tests_properties(${name} PROPERTIES COST ${cost_of_program})
    endif()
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
        # One source each: no batches, but the libraries' precompiled standard headers (a third of each compile).
        if(CLIENT_PCH AND TARGET client_pch)
            target_precompile_headers(${name} REUSE_FROM client_pch)
        endif()
        if(prefix STREQUAL "fuzz")
            target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        endif()
    endforeach()
endfunction()
