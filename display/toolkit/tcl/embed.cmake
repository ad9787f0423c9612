# Writes the display's window scripts into one C++ source as a table of
# texts, so that the programs carry their windows with them.
#   cmake -DOUT=<file.cpp> -DSCRIPTS=<a.tcl|b.tcl> -P embed.cmake
set(body "// Generated from display/toolkit/tcl by embed.cmake: edit the scripts, not this file.\n")
string(APPEND body "#include <cstring>\n#include <string>\n\n#include \"display/toolkit/tkapp.h\"\n\n")
string(APPEND body "namespace vl::tk {\n\nnamespace {\n\nstruct Script {\n    const char *name;\n    const char *text;\n};\n\n")
string(APPEND body "const Script scripts[] = {\n")
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")
foreach(script IN LISTS SCRIPTS)
  get_filename_component(name ${script} NAME)
  file(READ ${script} text)
  string(APPEND body "    {\"${name}\", R\"vltcl(${text})vltcl\"},\n")
endforeach()
string(APPEND body "};\n\n}  // namespace\n\n")
string(APPEND body "const char *embeddedScript(const std::string &name) {\n    for (const auto &s : scripts)\n        if (name == s.name) return s.text;\n    return nullptr;\n}\n\n}  // namespace vl::tk\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
