if(TARGET jdlv_core)
  jdlv_add_fuzzer(fuzz_largestep SOURCES fuzz_largestep.cpp LIBS jdlv_core)
endif()
