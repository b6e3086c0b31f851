if(TARGET jdlv_formats)
  jdlv_add_fuzzer(fuzz_macrocell SOURCES fuzz_macrocell.cpp LIBS jdlv_formats jdlv_core)
endif()
