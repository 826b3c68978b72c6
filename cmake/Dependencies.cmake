# Every outside library the client calls, as imported targets named dep::<name>. All come from Debian
# packages listed in scripts/debian-packages.txt (the client's) and scripts/debian-packages-test.txt.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
# The test fixtures serve the benchmarks too; a build of the client alone needs neither.
if(CLIENT_TESTS OR CLIENT_BENCH)
    find_package(GTest REQUIRED)
endif()
if(CLIENT_BENCH)
    find_package(benchmark REQUIRED)
endif()

# An imported target PkgConfig::PC_<name> (alias dep::<name>) of the modules' flags. pkg_check_modules would run
# pkg-config some twenty times per library, a third of a fresh configure; three runs give the same flags.
function(client_pkg name)
    foreach(query cflags-only-I cflags-only-other libs)
        execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --print-errors --${query} ${ARGN}
                        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE failed
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(failed)
            message(FATAL_ERROR "Missing ${ARGN} (see scripts/debian-packages.txt): ${err}")
        endif()
        separate_arguments(out UNIX_COMMAND "${out}")
        string(MAKE_C_IDENTIFIER ${query} var)
        set(${var} ${out})
    endforeach()
    list(TRANSFORM cflags_only_I REPLACE "^-I" "")
    add_library(PkgConfig::PC_${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(PkgConfig::PC_${name} PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${cflags_only_I}"
        INTERFACE_COMPILE_OPTIONS "${cflags_only_other}"
        INTERFACE_LINK_LIBRARIES "${libs}")
    add_library(dep::${name} ALIAS PkgConfig::PC_${name})
endfunction()

client_pkg(simdjson simdjson)
client_pkg(icu icu-uc icu-i18n)
client_pkg(sqlite3 sqlite3)
client_pkg(zlib zlib)
client_pkg(minizip minizip)
client_pkg(crypto libcrypto)
client_pkg(xml2 libxml-2.0)
client_pkg(curl libcurl)
client_pkg(psl libpsl)
client_pkg(cairo cairo)
client_pkg(pango pangocairo pangoft2 fontconfig harfbuzz)
client_pkg(jpeg libjpeg)
client_pkg(png libpng)
client_pkg(gif libgif)
client_pkg(webp libwebp libwebpdemux libwebpmux)
client_pkg(exif libexif)
client_pkg(zxing zxing)
client_pkg(speex speex)
client_pkg(ogg ogg)
client_pkg(oggz oggz)
client_pkg(lame lame)
client_pkg(mpg123 libmpg123)
client_pkg(soundtouch soundtouch)
client_pkg(sdl2 sdl2)
# The desktop's notification service over the session bus (GDBus).
client_pkg(gio gio-2.0)
# Debian builds cpp-httplib as a library; its flags (OpenSSL, zlib, brotli) change the layout of its types.
client_pkg(httplib cpp-httplib)
# The desktop's keychain, opened only where there is a session bus.
client_pkg(secret libsecret-1)

# Opened at run time by their first user (base::SharedLibrary) instead of linked: many libraries come with each,
# or many symbols bound at once, which the loader would map and bind before main. The client compiles against their
# headers alone.
foreach(name curl sdl2 gio secret sqlite3 psl minizip exif mpg123 speex ogg oggz lame soundtouch gif)
    add_library(PkgConfig::PC_${name}_headers INTERFACE IMPORTED GLOBAL)
    foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_OPTIONS)
        get_target_property(value PkgConfig::PC_${name} ${property})
        if(value)
            set_target_properties(PkgConfig::PC_${name}_headers PROPERTIES ${property} "${value}")
        endif()
    endforeach()
    add_library(dep::${name}_headers ALIAS PkgConfig::PC_${name}_headers)
endforeach()

# Header-only library.
add_library(dep::asio INTERFACE IMPORTED GLOBAL)
target_compile_definitions(dep::asio INTERFACE ASIO_STANDALONE)
target_link_libraries(dep::asio INTERFACE Threads::Threads)
client_pkg(ssl libssl)
