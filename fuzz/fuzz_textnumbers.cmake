jdlv_add_fuzzer(fuzz_textnumbers SOURCES fuzz_textnumbers.cpp LIBS jdlv_core)
