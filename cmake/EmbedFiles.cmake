# Embeds committed files (the skin pictures) in a target as byte arrays, generated at build
# time into the build tree, so no generated source is ever committed and both builds carry
# the same bytes.
#
#   kestrum_embed_files(TARGET HEADER FILE...)
#
# Each FILE (relative to the source tree) becomes build/<tree>/embedded/<name>.cpp, which
# defines `const TEmbeddedFile Embedded<name>` (name: the file name without its extension)
# after including HEADER, where TEmbeddedFile and the symbols are declared.
#
# The same file, run as a script (cmake -DINPUT= -DOUTPUT= -DSYMBOL= -DHEADER= -P), writes one
# generated source.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  # A string literal of escapes compiles far faster than a brace list of a million numbers.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  # 64 bytes a line: 256 characters of escapes.
  string(REPEAT "." 256 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\"\n\"" escaped "${escaped}")
  get_filename_component(name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.tmp"
    "// Generated at build time from ${name}; edit the file, not this.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace {\n"
    "const char kBytes[] =\n\"${escaped}\";\n"
    "}  // namespace\n\n"
    "const TEmbeddedFile ${SYMBOL}{reinterpret_cast<const uint8_t*>(kBytes), sizeof kBytes - 1};\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

function(kestrum_embed_files target header)
  foreach(file IN LISTS ARGN)
    get_filename_component(name "${file}" NAME_WE)
    set(input "${PROJECT_SOURCE_DIR}/${file}")
    set(output "${CMAKE_BINARY_DIR}/embedded/${name}.cpp")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=Embedded${name}
              -DHEADER=${header} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPENDS "${input}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
      COMMENT "Embedding ${file}"
      VERBATIM)
    target_sources(${target} PRIVATE "${output}")
  endforeach()
endfunction()
