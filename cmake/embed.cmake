# Writes a C++ source that holds the bytes of INPUT, returned by FUNCTION.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${NAME}; do not edit.\n#include <cstdint>\n#include <vector>\n\nnamespace {\nconst std::uint8_t kBytes[] = {\n${bytes}};\n}\n\nstd::vector<std::uint8_t> ${FUNCTION}() { return {kBytes, kBytes + sizeof kBytes}; }\n")
