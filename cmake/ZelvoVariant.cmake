# The board variant's fixed settings reach the code through one generated header, Variant.h.
set(ZELVO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/variant-${ZELVO_VARIANT}.h.in
               ${ZELVO_GENERATED_DIR}/Variant.h @ONLY)
