if(TARGET jdlv_formats)
  jdlv_add_fuzzer(fuzz_patterns SOURCES fuzz_patterns.cpp LIBS jdlv_formats jdlv_core)
endif()
