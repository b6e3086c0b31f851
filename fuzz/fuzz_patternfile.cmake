if(TARGET jdlv_formats)
  jdlv_add_fuzzer(fuzz_patternfile SOURCES fuzz_patternfile.cpp LIBS jdlv_formats jdlv_core)
endif()
