if(TARGET jdlv_codec)
  jdlv_add_fuzzer(fuzz_celllist SOURCES fuzz_celllist.cpp LIBS jdlv_codec jdlv_core)
endif()
