if(TARGET jdlv_core)
  jdlv_add_fuzzer(fuzz_step SOURCES fuzz_step.cpp LIBS jdlv_core)
endif()
