if(TARGET jdlv_patterns)
  jdlv_add_fuzzer(fuzz_patterns SOURCES fuzz_patterns.cpp LIBS jdlv_patterns jdlv_core)
endif()
