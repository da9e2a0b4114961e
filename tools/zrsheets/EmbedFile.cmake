# Writes a C++ source that holds the bytes of one file, so that a program
# carries the file without reading it at run time:
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<variable> -P EmbedFile.cmake
# The source defines `const unsigned char <NAME>[]` (the bytes, no zero
# added) and `const size_t <NAME>Size`; users declare both `extern`.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line, each as 0xNN.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
       "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(file "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
     "// Generated from ${file} at build time: its ${size} bytes.\n"
     "#include <cstddef>\n\n"
     "extern const unsigned char ${NAME}[];\n"
     "extern const size_t ${NAME}Size;\n\n"
     "const unsigned char ${NAME}[] = {\n${bytes}\n};\n"
     "const size_t ${NAME}Size = ${size};\n")
# Only a changed file is written again, so that nothing rebuilds for nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
