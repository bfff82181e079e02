# Writes a C++ source holding each input file as a byte array, Brotli-compressed
# when COMPRESS is on, and a table from "/<file name>" to those bytes.
# Run as: cmake -DOUTPUT=... -DFILES="a|b" -DSYMBOL=... -DCOMPRESS=ON -DBROTLI=... -P embed_files.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" FILES "${FILES}")

set(body "")
set(table "")
set(index 0)
foreach(input IN LISTS FILES)
  get_filename_component(name "${input}" NAME)
  set(source "${input}")
  if(COMPRESS)
    set(source "${OUTPUT}.${index}.br")
    execute_process(COMMAND "${BROTLI}" --quality=11 --force --stdout "${input}"
                    OUTPUT_FILE "${source}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli failed on ${input}")
    endif()
  endif()
  file(READ "${source}" hex HEX)
  file(SIZE "${source}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND body "alignas(8) const unsigned char file${index}[] = {\n${bytes}};\n")
  string(APPEND table "    {\"/${name}\", {file${index}, ${size}}},\n")
  if(COMPRESS)
    file(REMOVE "${source}")
  endif()
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp" "// Generated at build time; do not edit.
#include \"shell/embedded_files.hpp\"

namespace kestrane {
namespace {
${body}}  // namespace

const EmbeddedFiles& ${SYMBOL}() {
  static const EmbeddedFiles files{
${table}  };
  return files;
}

}  // namespace kestrane
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
