if(TARGET jdlv_codec)
  jdlv_add_fuzzer(fuzz_picture SOURCES fuzz_picture.cpp LIBS jdlv_codec jdlv_core)
endif()
