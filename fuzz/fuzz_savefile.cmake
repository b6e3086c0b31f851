if(TARGET jdlv_codec)
  jdlv_add_fuzzer(fuzz_savefile SOURCES fuzz_savefile.cpp LIBS jdlv_codec jdlv_core)
endif()
