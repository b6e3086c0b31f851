if(TARGET jdlv_formats)
  jdlv_add_fuzzer(fuzz_life105 SOURCES fuzz_life105.cpp LIBS jdlv_formats jdlv_core)
endif()
