if(TARGET jdlv_formats)
  jdlv_add_fuzzer(fuzz_gzip SOURCES fuzz_gzip.cpp LIBS jdlv_formats jdlv_core)
endif()
