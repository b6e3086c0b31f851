if(TARGET jdlv_formats)
  jdlv_add_fuzzer(fuzz_celllist SOURCES fuzz_celllist.cpp LIBS jdlv_formats jdlv_core)
endif()
