if(TARGET jdlv_formats)
  jdlv_add_fuzzer(fuzz_savefile SOURCES fuzz_savefile.cpp LIBS jdlv_formats jdlv_core)
endif()
