# zelvo_program_path(<target> <variable>): a path that tests can start as a child process
# to run <target>. Natively the program itself. In a cross build the kernel here cannot
# start a program of the board, so it is a small script that runs it through the
# emulator (CMAKE_CROSSCOMPILING_EMULATOR, set by the toolchain file).
function(zelvo_program_path target variable)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
        return()
    endif()
    set(script "${CMAKE_BINARY_DIR}/emulated/${target}")
    get_property(done GLOBAL PROPERTY zelvo_emulated_${target})
    if(NOT done)
        set(command "")
        foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
            string(APPEND command "'${word}' ")
        endforeach()
        file(GENERATE OUTPUT "${script}"
            CONTENT "#!/bin/sh\nexec ${command}'$<TARGET_FILE:${target}>' \"$@\"\n"
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE)
        set_property(GLOBAL PROPERTY zelvo_emulated_${target} TRUE)
    endif()
    set(${variable} "${script}" PARENT_SCOPE)
endfunction()
