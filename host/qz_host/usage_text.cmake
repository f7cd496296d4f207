# Writes OUTPUT, the definition of UsageText(), from INPUT, the text that
# qz-host --help prints (host/qz_host/usage.txt: its one source, from which
# the manual page is made too). Run with -DINPUT= -DOUTPUT=.
file(READ "${INPUT}" text)
set(delimiter "qz_usage")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's end \")${delimiter}\"")
endif()
file(WRITE "${OUTPUT}.new"
     "// Written by host/qz_host/usage_text.cmake from host/qz_host/usage.txt.\n"
     "#include \"host/qz_host/options.h\"\n"
     "\n"
     "const char* UsageText() {\n"
     "    return R\"${delimiter}(${text})${delimiter}\";\n"
     "}\n")
# Rewritten only when it changes, so that qz-host is not linked again for
# nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
