# Warnings for our own targets, and the sanitizer build.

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
