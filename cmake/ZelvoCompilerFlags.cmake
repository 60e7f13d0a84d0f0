# Warnings for our own targets, the log's call sites, and the sanitizer build.

# File and line of every message reach the log writer in release builds too: its budget
# is kept per call site. The files are named from the top of the tree, so that log lines
# carry no build machine's folders.
add_compile_definitions(QT_MESSAGELOGCONTEXT)
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

function(zelvo_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

if(ZELVO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(ZELVO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZELVO_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    # Coverage instrumentation for the core; the fuzzer binaries add the driver.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
