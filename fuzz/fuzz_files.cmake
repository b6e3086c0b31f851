if(TARGET jdlv_files)
  jdlv_add_fuzzer(fuzz_files SOURCES fuzz_files.cpp LIBS jdlv_files jdlv_formats jdlv_core)
endif()
