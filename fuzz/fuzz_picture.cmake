if(TARGET jdlv_formats)
  jdlv_add_fuzzer(fuzz_picture SOURCES fuzz_picture.cpp LIBS jdlv_formats jdlv_core)
endif()
