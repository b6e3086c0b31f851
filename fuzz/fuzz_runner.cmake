if(TARGET jdlv_cli)
  jdlv_add_fuzzer(fuzz_runner SOURCES fuzz_runner.cpp LIBS jdlv_cli)
endif()
