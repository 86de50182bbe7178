# Turns a layout resource into a header that holds its text, so the program reads no file.
# cmake -DINPUT=miti.dfm -DOUTPUT=miti_dfm.h -DSYMBOL=miti_dfm -P EmbedLayout.cmake
file(READ "${INPUT}" text)
get_filename_component(name "${INPUT}" NAME)
if(text MATCHES "\\)layout\"")
  message(FATAL_ERROR "${name} holds the text that ends the embedded string")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${name} at build time; edit the layout, not this file.\n"
  "#pragma once\n#include \"vcl/layout.h\"\n"
  "namespace layouts {\n"
  "inline constexpr vcl::LayoutResource ${SYMBOL}{\"${name}\", R\"layout(${text})layout\"};\n"
  "}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
